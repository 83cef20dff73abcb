#include "vfs/member_channel.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "vfs/decoder.h"
#include "vfs/positional_read.h"

namespace quenlet::vfs {

void VfsCipher::Skip(Tcl_WideInt count) {
    std::array<unsigned char, 4096> scratch{};
    while (count > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<Tcl_WideInt>(count, scratch.size()));
        Apply(scratch.data(), step);
        count -= static_cast<Tcl_WideInt>(step);
    }
}

namespace {

constexpr std::size_t kInputBlock = 16384;
constexpr std::size_t kSkipBlock = 65536;
constexpr int kChannelBuffer = 65536;
// No compressed stream of the supported methods decodes to more than this many bytes per
// stored byte (LZMA's limit, about 7100, is set by its cheapest longest match; deflate's
// is 1032). Twice that bounds what a member can produce from the stored bytes at hand.
constexpr Tcl_WideInt kMostExpansion = 16384;
constexpr Tcl_WideInt kExpansionSlack = 4096;

class MemberStream {
public:
    MemberStream(quenlet::ChannelOwner host, VfsMemberParams params)
        : host_(std::move(host)),
          method_(params.method),
          storedTotal_(params.storedSize),
          uncompressedSize_(params.uncompressedSize),
          remaining_(params.uncompressedSize),
          inputLeft_(params.storedSize),
          cipher_(std::move(params.cipher)),
          memberName_(std::move(params.memberName)),
          expectedCrc_(params.crc) {}

    // Positions at the first stored byte and sets up the decoder.
    bool Start(Tcl_WideInt dataOffset) {
        const Tcl_WideInt hostSize = Tcl_Seek(host_.get(), 0, SEEK_END);
        if (hostSize < 0 || dataOffset < 0 || Tcl_Seek(host_.get(), dataOffset, SEEK_SET) < 0) return false;
        dataStart_ = Tcl_Tell(host_.get());
        if (dataStart_ < 0) return false;
        if (method_ != VfsMethod::Stored) {
            // The decoder sizes its memory by what the member can produce, and a record
            // can claim any size: what the host file really holds bounds it too.
            const Tcl_WideInt present =
                std::clamp<Tcl_WideInt>(hostSize - dataStart_, 0, std::max<Tcl_WideInt>(storedTotal_, 0));
            Tcl_WideInt most = std::max<Tcl_WideInt>(uncompressedSize_, 0);
            if (present < (most - kExpansionSlack) / kMostExpansion) most = present * kMostExpansion + kExpansionSlack;
            decoder_ = VfsDecoder::Create(method_, static_cast<std::uint64_t>(most));
            input_.resize(kInputBlock);
        }
        hostPosition_ = dataStart_;
        // A host file with a descriptor of its own is read with pread, below Tcl's buffering.
        ClientData handle = nullptr;
        if (Tcl_GetChannelHandle(host_.get(), TCL_READABLE, &handle) == TCL_OK) {
            fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
        }
        Tcl_CreateExitHandler(ForgetHost, this);
        exitHandler_ = true;
        return true;
    }

    // The member channel this stream serves, once made.
    void Attach(Tcl_Channel chan) { chan_ = chan; }

    ~MemberStream() {
        StopTimer();
        if (exitHandler_) Tcl_DeleteExitHandler(ForgetHost, this);
    }
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;

    int Close(Tcl_Interp* interp) {
        StopTimer();
        if (interp) DropPendingFailure(interp);
        if (!host_) return 0;
        // Tcl takes the member channel out of its thread's list before closing it; the
        // host channel went out with it and is closed from the current thread's list.
        if (!hostInThreadList_) Tcl_SpliceChannel(host_.get());
        hostInThreadList_ = true;
        return host_.close(interp);
    }

    // The member channel leaves its thread's list of channels (thread::transfer,
    // thread::detach, or on its way to being closed) or joins one (when it is made, or in
    // the thread it moves to). Its host channel, which no interpreter knows, follows it,
    // so that it is used, closed and finalised in the member channel's thread; so does the
    // timer that reports readiness, which belongs to the thread that made it.
    void ThreadAction(int action) {
        if (action == TCL_CHANNEL_THREAD_REMOVE) {
            StopTimer();
        } else if (action == TCL_CHANNEL_THREAD_INSERT) {
            if (watchMask_ & TCL_READABLE) StartTimer();
        }
        if (!host_) return;
        if (action == TCL_CHANNEL_THREAD_REMOVE && hostInThreadList_) {
            Tcl_CutChannel(host_.get());
            hostInThreadList_ = false;
        } else if (action == TCL_CHANNEL_THREAD_INSERT && !hostInThreadList_) {
            Tcl_SpliceChannel(host_.get());
            hostInThreadList_ = true;
        }
    }

    // A member channel is always readable (or at its end): while readable events are
    // wanted, a timer reports it through the notifier after each turn of the event loop.
    void Watch(int mask) {
        watchMask_ = mask;
        if (mask & TCL_READABLE) {
            StartTimer();
        } else {
            StopTimer();
        }
    }

    // The channel's input procedure: Decode, then the CRC-32 check once the member has been
    // read from its start to its end. A failure stays until the channel is repositioned,
    // and each failing read gives its reason as the channel's error message.
    int Input(char* buf, int toRead, int* errorCode) {
        if (failure_ == 0) {
            const int got = Read(buf, toRead, errorCode);
            // Only members with a recorded CRC-32 (ZIP's) are summed: bale records carry none.
            if (got > 0 && crcValid_ && expectedCrc_) {
                crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(buf), static_cast<z_size_t>(got));
            }
            if (got >= 0 && remaining_ == 0 && crcValid_ && expectedCrc_ && !crcChecked_) {
                crcChecked_ = true;
                if (crc_ != *expectedCrc_) Fail(EIO, "CRC-32 mismatch");
            }
            if (failure_ == 0) return got;
        }
        *errorCode = failure_;
        if (chan_) {
            // Tcl takes the error as a list of return options (an error with a POSIX
            // error code) and, last, the message.
            Tcl_SetErrno(failure_);
            Tcl_Obj* errorCodeWords[] = {Tcl_NewStringObj("POSIX", -1), Tcl_NewStringObj(Tcl_ErrnoId(), -1),
                                         Tcl_NewStringObj(Tcl_ErrnoMsg(failure_), -1)};
            Tcl_Obj* error[] = {
                Tcl_NewStringObj("-code", -1),
                Tcl_NewIntObj(TCL_ERROR),
                Tcl_NewStringObj("-level", -1),
                Tcl_NewIntObj(0),
                Tcl_NewStringObj("-errorcode", -1),
                Tcl_NewListObj(3, errorCodeWords),
                Tcl_ObjPrintf("error reading \"%s\": %s in \"%s\"", Tcl_GetChannelName(chan_), reason_.c_str(),
                              memberName_.c_str()),
            };
            Tcl_SetChannelError(chan_, Tcl_NewListObj(7, error));
        }
        return -1;
    }

    Tcl_WideInt Seek(Tcl_WideInt offset, int mode, int* errorCode) {
        *errorCode = 0;
        Tcl_WideInt target = offset;
        if (mode == SEEK_CUR) target = position_ + offset;
        if (mode == SEEK_END) target = uncompressedSize_ + offset;
        if (target < 0) {
            *errorCode = EINVAL;
            return -1;
        }
        // Asking for the position (tell) changes nothing, nor lifts a failure.
        if (target == position_) return position_;
        const Tcl_WideInt before = position_;
        const int failure = failure_;
        std::string reason = reason_;
        failure_ = 0;
        const Tcl_WideInt reached =
            method_ == VfsMethod::Stored ? SeekStored(target, errorCode) : SeekDecoded(target, errorCode);
        if (reached < 0) {
            if (position_ != before) crcValid_ = false;
            if (position_ == before && failure_ == 0) {
                // Nothing moved: an earlier failure stands.
                failure_ = failure;
                reason_ = std::move(reason);
            }
            return -1;
        }
        // A read from the start is checked again; after a seek elsewhere the bytes before
        // the new place are never seen, and the check is off until the next seek to 0.
        crcValid_ = reached == 0;
        crcChecked_ = false;
        crc_ = 0;
        return reached;
    }

private:
    static void ForgetHost(ClientData data) {
        auto* self = static_cast<MemberStream*>(data);
        self->host_.release();
        self->exitHandler_ = false;
    }

    // A failure that no command took up (fcopy and source report only the code) reaches
    // the interpreter when the channel closes, where it would fail the close and wait for
    // the next channel error of any channel. The read that met it has failed already:
    // it is dropped, so the close succeeds as for a file.
    void DropPendingFailure(Tcl_Interp* interp) {
        Tcl_Obj* pending = nullptr;
        Tcl_GetChannelErrorInterp(interp, &pending);  // takes it out, with its reference
        if (!pending) return;
        Tcl_Obj* message = nullptr;
        int count = 0;
        const std::string ours = chan_ ? std::string("error reading \"") + Tcl_GetChannelName(chan_) + "\": " : "";
        const bool isOurs = !ours.empty() && Tcl_ListObjLength(nullptr, pending, &count) == TCL_OK && count > 0 &&
                            Tcl_ListObjIndex(nullptr, pending, count - 1, &message) == TCL_OK &&
                            std::string_view(Tcl_GetString(message)).starts_with(ours);
        if (!isOurs) Tcl_SetChannelErrorInterp(interp, pending);
        Tcl_DecrRefCount(pending);
    }

    static void Fire(ClientData data) {
        auto* self = static_cast<MemberStream*>(data);
        self->timer_ = nullptr;
        if (!(self->watchMask_ & TCL_READABLE) || !self->chan_) return;
        // Armed again first: the handlers run now may close the channel, which deletes the
        // timer with the stream, or stop watching, which deletes it too.
        self->StartTimer();
        Tcl_NotifyChannel(self->chan_, TCL_READABLE);
    }

    void StartTimer() {
        if (!timer_) timer_ = Tcl_CreateTimerHandler(0, Fire, this);
    }

    void StopTimer() {
        if (timer_) Tcl_DeleteTimerHandler(timer_);
        timer_ = nullptr;
    }

    // Records a failure: a POSIX error code and the reason a person reads.
    int Fail(int code, const char* reason) {
        failure_ = code;
        reason_ = reason;
        return -1;
    }

    int Read(char* buf, int toRead, int* errorCode) {
        *errorCode = 0;
        const Tcl_WideInt want = std::min<Tcl_WideInt>(std::max(toRead, 0), remaining_);
        if (want <= 0) return 0;
        const int got =
            method_ == VfsMethod::Stored
                ? ReadStored(reinterpret_cast<unsigned char*>(buf), static_cast<int>(want))
                : ReadDecoded(reinterpret_cast<unsigned char*>(buf), static_cast<int>(want));
        if (got > 0) {
            position_ += got;
            remaining_ -= got;
        }
        if (got < 0) *errorCode = failure_;
        return got;
    }

    // Reads up to `size` stored bytes from the host file and decrypts them; 0 at the end
    // of the stored bytes, -1 (a failure recorded) on a failing host read.
    int ReadHost(unsigned char* buf, Tcl_WideInt size) {
        size = std::min(size, inputLeft_);
        if (size <= 0) return 0;
        if (!host_) return Fail(EBADF, "archive closed at exit");
        int got = 0;
        if (fd_ >= 0) {
            const long n = quenlet::vfs::PositionalRead(reinterpret_cast<ClientData>(static_cast<std::intptr_t>(fd_)),
                                                        buf, static_cast<std::size_t>(size), hostPosition_);
            if (n < 0) {
                const int code = errno;
                return Fail(code, Tcl_ErrnoMsg(code));
            }
            got = static_cast<int>(n);
        } else {
            got = Tcl_Read(host_.get(), reinterpret_cast<char*>(buf), static_cast<int>(size));
            if (got < 0) {
                const int code = Tcl_GetErrno() ? Tcl_GetErrno() : EIO;
                return Fail(code, Tcl_ErrnoMsg(code));
            }
        }
        hostPosition_ += got;
        if (cipher_) cipher_->Apply(buf, static_cast<std::size_t>(got));
        inputLeft_ -= got;
        if (got == 0) inputLeft_ = 0;  // the host file ends early
        return got;
    }

    int ReadStored(unsigned char* buf, int want) {
        const int got = ReadHost(buf, want);
        // The member promised more bytes than the host file (or its stored size) holds.
        if (got == 0) return Fail(EIO, "data end early");
        return got;
    }

    int ReadDecoded(unsigned char* buf, int want) {
        if (!decoder_) return Fail(ENOMEM, "not enough memory to decode data");
        std::size_t done = 0;
        const auto room = static_cast<std::size_t>(want);
        while (done < room) {
            if (decoder_->InputAvailable() == 0 && inputLeft_ > 0) {
                const int got = ReadHost(input_.data(), static_cast<Tcl_WideInt>(input_.size()));
                if (got < 0) return -1;
                decoder_->SetInput(input_.data(), static_cast<std::size_t>(got), inputLeft_ == 0);
            } else if (decoder_->InputAvailable() == 0) {
                decoder_->SetInput(input_.data(), 0, true);
            }
            const VfsDecoder::Result step = decoder_->Decode(buf + done, room - done);
            done += step.produced;
            if (step.status == VfsDecoder::Status::Error) return DecodeFailure(step.fault);
            // The stream ended before the member's recorded size.
            if (step.status == VfsDecoder::Status::End && done < room) return DecodeFailure(VfsDecoder::Fault::Truncated);
            if (step.status == VfsDecoder::Status::End) break;
        }
        return want;
    }

    int DecodeFailure(VfsDecoder::Fault fault) {
        decodeFailed_ = true;
        switch (fault) {
            case VfsDecoder::Fault::NoMemory:
                return Fail(ENOMEM, "not enough memory to decode data");
            case VfsDecoder::Fault::Truncated:
                return Fail(EIO, "data end early");
            case VfsDecoder::Fault::Corrupt:
            case VfsDecoder::Fault::None:
                break;
        }
        return Fail(EIO, method_ == VfsMethod::Lzma ? "corrupt LZMA data" : "corrupt deflate data");
    }

    Tcl_WideInt SeekStored(Tcl_WideInt target, int* errorCode) {
        // Reading stops at the smaller of the two sizes when a forged record makes them
        // differ; no position beyond that end is reachable.
        if (target < 0 || target > std::min(storedTotal_, uncompressedSize_)) {
            *errorCode = EINVAL;
            return -1;
        }
        if (!host_) {
            *errorCode = EBADF;
            return -1;
        }
        const Tcl_WideInt reached = Tcl_Seek(host_.get(), dataStart_ + target, SEEK_SET);
        if (reached < 0) {
            *errorCode = Tcl_GetErrno() ? Tcl_GetErrno() : EIO;
            return -1;
        }
        const Tcl_WideInt old = position_;
        hostPosition_ = reached;
        position_ = reached - dataStart_;
        remaining_ = std::max<Tcl_WideInt>(uncompressedSize_ - position_, 0);
        inputLeft_ = storedTotal_ - position_;
        if (cipher_ && position_ != old) {
            // The keystream belongs to the byte position: derive it afresh for the new place.
            cipher_->Restart();
            cipher_->Skip(position_);
        }
        return position_;
    }

    Tcl_WideInt SeekDecoded(Tcl_WideInt target, int* errorCode) {
        if (target < 0 || target > uncompressedSize_) {
            *errorCode = EINVAL;
            return -1;
        }
        if (target < position_ || decodeFailed_) {
            if (!host_ || !decoder_ || !decoder_->Restart() ||
                Tcl_Seek(host_.get(), dataStart_, SEEK_SET) < 0) {
                *errorCode = EIO;
                return -1;
            }
            if (cipher_) cipher_->Restart();
            hostPosition_ = dataStart_;
            remaining_ = uncompressedSize_;
            position_ = 0;
            inputLeft_ = storedTotal_;
            decodeFailed_ = false;
        }
        std::vector<char> scratch;
        while (position_ < target) {
            if (scratch.empty()) scratch.resize(kSkipBlock);
            const int step = static_cast<int>(std::min<Tcl_WideInt>(target - position_, kSkipBlock));
            const int got = Read(scratch.data(), step, errorCode);
            if (got <= 0) {
                if (*errorCode == 0) *errorCode = EIO;
                return -1;
            }
        }
        return position_;
    }

    quenlet::ChannelOwner host_;
    VfsMethod method_;
    Tcl_WideInt storedTotal_;
    Tcl_WideInt uncompressedSize_;
    Tcl_WideInt remaining_;
    Tcl_WideInt inputLeft_;
    Tcl_WideInt position_ = 0;
    Tcl_WideInt dataStart_ = 0;
    Tcl_WideInt hostPosition_ = 0;  // where the next stored byte is read from
    int fd_ = -1;                   // the host file's descriptor (on 32-bit Windows its HANDLE), or -1: read through Tcl
    std::unique_ptr<VfsCipher> cipher_;
    std::unique_ptr<VfsDecoder> decoder_;
    std::vector<unsigned char> input_;
    bool exitHandler_ = false;
    bool hostInThreadList_ = true;  // the host channel is in a thread's list of channels
    bool decodeFailed_ = false;     // the decoder failed: the next seek starts it again

    std::string memberName_;
    std::optional<std::uint32_t> expectedCrc_;
    std::uint32_t crc_ = 0;   // of the bytes read so far
    bool crcValid_ = true;    // every byte from the start went through crc_
    bool crcChecked_ = false;
    int failure_ = 0;         // POSIX code of a failure that stands, else 0
    std::string reason_;

    Tcl_Channel chan_ = nullptr;
    int watchMask_ = 0;
    Tcl_TimerToken timer_ = nullptr;  // made and deleted in the channel's thread
};

int CloseProc(ClientData data, Tcl_Interp* interp) {
    auto* stream = static_cast<MemberStream*>(data);
    const int rc = stream->Close(interp);
    delete stream;
    return rc == TCL_OK ? 0 : EINVAL;
}

int InputProc(ClientData data, char* buf, int toRead, int* errorCode) {
    return static_cast<MemberStream*>(data)->Input(buf, toRead, errorCode);
}

int OutputProc(ClientData, const char*, int, int* errorCode) {
    *errorCode = EINVAL;
    return -1;
}

Tcl_WideInt WideSeekProc(ClientData data, Tcl_WideInt offset, int mode, int* errorCode) {
    return static_cast<MemberStream*>(data)->Seek(offset, mode, errorCode);
}

int SeekProc(ClientData data, long offset, int mode, int* errorCode) {
    const Tcl_WideInt pos = WideSeekProc(data, offset, mode, errorCode);
    // Tcl uses the wide procedure; this one serves callers that only know int positions.
    if (pos > INT_MAX) {
        *errorCode = EOVERFLOW;
        return -1;
    }
    return static_cast<int>(pos);
}

void WatchProc(ClientData data, int mask) {
    static_cast<MemberStream*>(data)->Watch(mask);
}

void ThreadActionProc(ClientData data, int action) {
    static_cast<MemberStream*>(data)->ThreadAction(action);
}

int GetHandleProc(ClientData, int, ClientData*) {
    return TCL_ERROR;
}

}  // namespace

// One channel type per name prefix, so that Tcl reports the format's own type name. The
// table is shared by every thread; its records never move once made and are kept until
// the process ends (threads may still use their channels while it exits).
static const Tcl_ChannelType* MemberChannelType(const char* prefix) {
    static auto* mutex = new std::mutex;
    static auto* types = new std::map<std::string, Tcl_ChannelType>;
    const std::lock_guard lock(*mutex);
    auto [it, isNew] = types->try_emplace(prefix);
    if (!isNew) return &it->second;
    Tcl_ChannelType& type = it->second;
    type.typeName = it->first.c_str();
    type.version = TCL_CHANNEL_VERSION_4;  // wideSeekProc (3) and threadActionProc (4)
    type.closeProc = CloseProc;
    type.inputProc = InputProc;
    type.outputProc = OutputProc;
    type.seekProc = SeekProc;
    type.watchProc = WatchProc;
    type.getHandleProc = GetHandleProc;
    type.wideSeekProc = WideSeekProc;
    type.threadActionProc = ThreadActionProc;
    return &type;
}

quenlet::ChannelOwner VfsOpenHostFile(Tcl_Interp* interp, const std::string& path) {
    quenlet::ChannelOwner chan(Tcl_OpenFileChannel(interp, path.c_str(), "r", 0));
    if (!chan) return chan;
    if (Tcl_SetChannelOption(interp, chan.get(), "-translation", "binary") != TCL_OK) chan.close();
    return chan;
}

Tcl_Channel VfsCreateMemberChannel(quenlet::ChannelOwner host, Tcl_WideInt dataOffset,
                                   VfsMemberParams params) {
    const Tcl_ChannelType* type = MemberChannelType(params.namePrefix);
    char name[96];
    std::snprintf(name, sizeof name, "%s%x%x", params.namePrefix,
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(params.entryAddress) >> 12),
                  params.channelNumber);
    auto* stream = new MemberStream(std::move(host), std::move(params));
    if (!stream->Start(dataOffset)) {
        stream->Close(nullptr);
        delete stream;
        return nullptr;
    }
    Tcl_Channel chan = Tcl_CreateChannel(type, name, stream, TCL_READABLE);
    stream->Attach(chan);
    // Large blocks: fewer calls down, and the decoders work on whole blocks.
    Tcl_SetChannelBufferSize(chan, kChannelBuffer);
    return chan;
}

VfsMemberParams VfsMemberParamsFor(const VfsFormat& format, const VfsEntry& entry) {
    VfsMemberParams params;
    params.namePrefix = format.fsName;
    params.entryAddress = &entry;
    params.channelNumber = format.tables().NextChannelNumber();
    params.method = static_cast<VfsMethod>(entry.method);
    params.storedSize = entry.storedSize;
    params.uncompressedSize = entry.uncompressedSize;
    params.memberName = VfsTables::MemberPath(&entry);
    if (format.hasCrc) params.crc = entry.crc;
    return params;
}

}  // namespace quenlet::vfs
