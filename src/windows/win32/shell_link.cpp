// The Windows shell link: the shell's own ShellLink object, spoken to through IShellLinkW
// or IShellLinkA, saved through IPersistFile.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include "windows/platform.h"
#include "windows/win32/com_apartment.h"
#include "windows/win32/text.h"

namespace quenlet::windows {
namespace {

using win32_layer::ComApartment;
using win32_layer::ComRef;

// The setters of IShellLinkA and IShellLinkW, over the text form each takes.
template <typename Interface, typename Text>
class Win32ShellLink final : public ShellLink {
public:
    // Makes the shell's ShellLink object in-process and asks it for `iid`, which must be the
    // interface matching Interface; on failure link_ stays null and MakeLink discards this object.
    bool Create(REFIID iid) {
        return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, iid, link_.out()));
    }

    bool SetArguments(const LinkText& text) override {
        // A LinkText holding the other text form than this link's Text gives null here, so each
        // setter fails without calling the shell.
        const Text* value = std::get_if<Text>(&text);
        return value && Succeeded(link_->SetArguments(Chars(*value)));
    }
    bool SetDescription(const LinkText& text) override {
        const Text* value = std::get_if<Text>(&text);
        return value && Succeeded(link_->SetDescription(Chars(*value)));
    }
    bool SetIconLocation(const LinkText& path, int index) override {
        const Text* value = std::get_if<Text>(&path);
        return value && Succeeded(link_->SetIconLocation(Chars(*value), index));
    }
    bool SetPath(const LinkText& target) override {
        const Text* value = std::get_if<Text>(&target);
        return value && Succeeded(link_->SetPath(Chars(*value)));
    }
    // Takes no text, so only the shell's HRESULT decides the result.
    bool SetShowCmd(int showCommand) override { return Succeeded(link_->SetShowCmd(showCommand)); }
    bool SetWorkingDirectory(const LinkText& directory) override {
        const Text* value = std::get_if<Text>(&directory);
        return value && Succeeded(link_->SetWorkingDirectory(Chars(*value)));
    }

    // Queries IPersistFile only once; after that, file_ is set and later calls return true at
    // once.
    bool PrepareSave() override {
        return file_ || SUCCEEDED(link_->QueryInterface(IID_IPersistFile, file_.out()));
    }

    // Returns an empty string on success, otherwise the reason; the path is always UTF-16, for
    // both the ANSI and the Unicode link, because IPersistFile takes a wide path.
    std::string Save(const std::u16string& path) override {
        if (!PrepareSave()) return "failed to query file interface";
        HRESULT saved = file_->Save(reinterpret_cast<LPCOLESTR>(path.c_str()), TRUE);
        if (FAILED(saved)) return win32_layer::HresultText(saved);
        return {};
    }

private:
    static bool Succeeded(HRESULT result) { return SUCCEEDED(result); }
    static const char* Chars(const std::string& text) { return text.c_str(); }
    // On Windows both char16_t and wchar_t are 16-bit units, so the cast hands the same UTF-16
    // units to the W interface.
    static const wchar_t* Chars(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

    // Released in reverse order: the file interface, the link, then COM.
    ComApartment apartment_;
    ComRef<Interface> link_;
    ComRef<IPersistFile> file_;
};

// Returns null when the shell object cannot be created, so a caller never holds a link with no
// interface behind it.
template <typename Interface, typename Text>
std::unique_ptr<ShellLink> MakeLink(REFIID iid) {
    auto link = std::make_unique<Win32ShellLink<Interface, Text>>();
    if (!link->Create(iid)) return nullptr;
    return link;
}

}  // namespace

namespace platform {

// Any value other than LinkInterface::Unicode gives the ANSI link, whose setters accept only
// std::string texts; for the Unicode link, texts must be u16string, for example through
// AnsiToUtf16.
std::unique_ptr<ShellLink> CreateShellLink(LinkInterface which) {
    if (which == LinkInterface::Unicode) return MakeLink<IShellLinkW, std::u16string>(IID_IShellLinkW);
    return MakeLink<IShellLinkA, std::string>(IID_IShellLinkA);
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    return win32_layer::Utf16FromAnsi(ansi);
}

}  // namespace platform
}  // namespace quenlet::windows
