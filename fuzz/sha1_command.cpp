// Fuzz target: the sha1 command. The input holds a script part and a data part,
// separated by the first NUL byte. The script part is a sequence of sha1 calls, one per
// line, words separated by spaces; "@in" names a channel reading the data part, "@out"
// a channel writing a scratch file, "@d" the descriptor of the last "-init". Any call
// may fail, but never without a message. Then the data part is hashed in every way the
// command offers (one string, pieces under a descriptor, a channel, a channel in limited
// steps with a copy); all digests and byte counts must agree, and the copy must equal
// the data.
#include "commands/sha1_command.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/tcl_ref.h"
#include "fuzz_interp.h"

namespace {

using quenlet::ObjRef;
using quenlet::fuzz::Fail;

void Register(Tcl_Interp* interp) {
    Sha1Command_Register(interp);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

struct Call {
    int code = TCL_OK;
    std::string result;
};

Call Run(Tcl_Interp* interp, const std::vector<std::string>& words) {
    std::vector<Tcl_Obj*> objv;
    for (const std::string& word : words) {
        objv.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
        Tcl_IncrRefCount(objv.back());
    }
    Call call;
    call.code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    call.result = Tcl_GetStringResult(interp);
    for (Tcl_Obj* word : objv) Tcl_DecrRefCount(word);
    return call;
}

Call MustRun(Tcl_Interp* interp, const std::vector<std::string>& words) {
    Call call = Run(interp, words);
    if (call.code != TCL_OK) {
        std::string text;
        for (const std::string& w : words) text += w + " ";
        Fail("sha1 call failed", text + "-> " + call.result);
    }
    return call;
}

// The two elements of a finishing call's result: byte count and digest.
std::pair<std::string, std::string> CountAndDigest(const Call& call) {
    const std::size_t space = call.result.find(' ');
    if (space == std::string::npos) Fail("finishing call gave no count", call.result);
    return {call.result.substr(0, space), call.result.substr(space + 1)};
}

std::string OpenChannel(Tcl_Interp* interp, const std::string& path, const char* mode) {
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, path.c_str(), mode, 0644);
    if (!chan) Fail("cannot open scratch file", path);
    Tcl_SetChannelOption(nullptr, chan, "-translation", "binary");
    Tcl_RegisterChannel(interp, chan);
    return Tcl_GetChannelName(chan);
}

void CloseChannel(Tcl_Interp* interp, const std::string& name) {
    if (Tcl_Channel chan = Tcl_GetChannel(interp, name.c_str(), nullptr)) Tcl_UnregisterChannel(interp, chan);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the calls of the script part. Returns how many there were.
int RunScript(Tcl_Interp* interp, std::string_view script, const std::string& in, const std::string& out) {
    std::string descriptor = "sha11";
    int calls = 0;
    for (std::string_view line : Split(script, '\n')) {
        if (++calls > 32) break;
        std::vector<std::string> words = {"sha1"};
        for (std::string_view word : Split(line, ' ')) {
            if (word == "@in") {
                words.push_back(in);
            } else if (word == "@out") {
                words.push_back(out);
            } else if (word == "@d") {
                words.push_back(descriptor);
            } else if (word == "stdin" || word == "stdout" || word == "stderr") {
                words.push_back("nochannel");  // the process's own streams stay out of it
            } else {
                words.emplace_back(word);
            }
        }
        const Call call = Run(interp, words);
        if (call.code != TCL_OK && call.result.empty())
            Fail("sha1 failed without a message", std::string(line));
        if (call.code == TCL_OK && call.result.rfind("sha1", 0) == 0) descriptor = call.result;
    }
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Tcl_Interp* interp = quenlet::fuzz::Interp(Register, nullptr);
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t nul = input.find('\0');
    const std::string_view script = input.substr(0, nul);
    const std::string data(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    const std::string dataPath = quenlet::fuzz::WriteScratch("data.bin", bytes, 0);
    {
        std::ofstream(dataPath, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    const std::string copyPath = quenlet::fuzz::ScratchDir() + "/copy.bin";

    std::string in = OpenChannel(interp, dataPath, "r");
    std::string out = OpenChannel(interp, copyPath, "w");
    const int calls = RunScript(interp, script, in, out);
    CloseChannel(interp, in);
    CloseChannel(interp, out);
    // Release every descriptor the calls may have taken, so nothing accumulates.
    for (int slot = 1; slot <= calls + 1; ++slot)
        Run(interp, {"sha1", "-final", "sha1" + std::to_string(slot)});

    const std::string size_ = std::to_string(data.size());
    const std::string base = std::to_string(size % 6 + 1);
    const std::string oneShot = MustRun(interp, {"sha1", "-log2base", base, "-string", data}).result;

    const std::size_t cut = data.empty() ? 0 : bytes[0] % (data.size() + 1);
    const std::string d1 = MustRun(interp, {"sha1", "-init"}).result;
    MustRun(interp, {"sha1", "-update", d1, "-string", data.substr(0, cut)});
    MustRun(interp, {"sha1", "-update", d1, "-string", data.substr(cut)});
    const auto pieces = CountAndDigest(MustRun(interp, {"sha1", "-log2base", base, "-final", d1}));

    in = OpenChannel(interp, dataPath, "r");
    const auto whole = CountAndDigest(MustRun(interp, {"sha1", "-log2base", base, "-chan", in}));
    CloseChannel(interp, in);

    in = OpenChannel(interp, dataPath, "r");
    out = OpenChannel(interp, copyPath, "w");
    const std::string d2 = MustRun(interp, {"sha1", "-init"}).result;
    const std::string first = MustRun(interp, {"sha1", "-update", d2, "-maxbytes", std::to_string(cut),
                                               "-copychan", out, "-chan", in})
                                  .result;
    MustRun(interp, {"sha1", "-update", d2, "-copychan", out, "-chan", in});
    const auto steps = CountAndDigest(MustRun(interp, {"sha1", "-log2base", base, "-final", d2}));
    CloseChannel(interp, in);
    CloseChannel(interp, out);

    if (cut > 0 && first != std::to_string(cut))
        Fail("-maxbytes read another count", first + " for " + std::to_string(cut));
    if (pieces.second != oneShot || whole.second != oneShot || steps.second != oneShot) {
        Fail("digests differ", oneShot + " / " + pieces.second + " / " + whole.second + " / " + steps.second);
    }
    if (pieces.first != size_ || whole.first != size_ || steps.first != size_) {
        Fail("byte counts differ", size_ + " / " + pieces.first + " / " + whole.first + " / " + steps.first);
    }
    if (ReadFile(copyPath) != data) Fail("-copychan copy differs from the data", "");
    return 0;
}
