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
#include <vector>

#include "vfs/decoder.h"
#include "vfs/positional_read.h"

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
          cipher_(std::move(params.cipher)) {}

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

    ~MemberStream() {
        if (exitHandler_) Tcl_DeleteExitHandler(ForgetHost, this);
    }
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;

    int Close(Tcl_Interp* interp) {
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
    // so that it is used, closed and finalised in the member channel's thread.
    void ThreadAction(int action) {
        if (!host_) return;
        if (action == TCL_CHANNEL_THREAD_REMOVE && hostInThreadList_) {
            Tcl_CutChannel(host_.get());
            hostInThreadList_ = false;
        } else if (action == TCL_CHANNEL_THREAD_INSERT && !hostInThreadList_) {
            Tcl_SpliceChannel(host_.get());
            hostInThreadList_ = true;
        }
    }

    int Read(char* buf, int toRead, int* errorCode) {
        *errorCode = 0;
        const Tcl_WideInt want = std::min<Tcl_WideInt>(std::max(toRead, 0), remaining_);
        if (want <= 0) return 0;
        const int got =
            method_ == VfsMethod::Stored
                ? ReadStored(reinterpret_cast<unsigned char*>(buf), static_cast<int>(want), errorCode)
                : ReadDecoded(reinterpret_cast<unsigned char*>(buf), static_cast<int>(want), errorCode);
        if (got > 0) {
            position_ += got;
            remaining_ -= got;
        }
        return got;
    }

    Tcl_WideInt Seek(Tcl_WideInt offset, int mode, int* errorCode) {
        *errorCode = 0;
        Tcl_WideInt target = offset;
        if (mode == SEEK_CUR) target = position_ + offset;
        if (mode == SEEK_END) target = uncompressedSize_ + offset;
        return method_ == VfsMethod::Stored ? SeekStored(target, errorCode) : SeekDecoded(target, errorCode);
    }

private:
    static void ForgetHost(ClientData data) {
        auto* self = static_cast<MemberStream*>(data);
        self->host_.release();
        self->exitHandler_ = false;
    }

    // Reads up to `size` stored bytes from the host file and decrypts them; 0 at the end
    // of the stored bytes, -1 on a failing host read.
    int ReadHost(unsigned char* buf, Tcl_WideInt size, int* errorCode) {
        size = std::min(size, inputLeft_);
        if (size <= 0) return 0;
        if (!host_) {
            *errorCode = EBADF;
            return -1;
        }
        int got = 0;
        if (fd_ >= 0) {
            const long n = quenlet::vfs::PositionalRead(reinterpret_cast<ClientData>(static_cast<std::intptr_t>(fd_)),
                                                        buf, static_cast<std::size_t>(size), hostPosition_);
            if (n < 0) {
                *errorCode = errno;
                return -1;
            }
            got = static_cast<int>(n);
        } else {
            got = Tcl_Read(host_.get(), reinterpret_cast<char*>(buf), static_cast<int>(size));
            if (got < 0) {
                *errorCode = Tcl_GetErrno() ? Tcl_GetErrno() : EIO;
                return -1;
            }
        }
        hostPosition_ += got;
        if (cipher_) cipher_->Apply(buf, static_cast<std::size_t>(got));
        inputLeft_ -= got;
        if (got == 0) inputLeft_ = 0;  // the host file ends early
        return got;
    }

    int ReadStored(unsigned char* buf, int want, int* errorCode) {
        const int got = ReadHost(buf, want, errorCode);
        if (got == 0) {
            // The member promised more bytes than the host file holds.
            *errorCode = EIO;
            return -1;
        }
        return got;
    }

    int ReadDecoded(unsigned char* buf, int want, int* errorCode) {
        if (!decoder_) {
            *errorCode = ENOMEM;
            return -1;
        }
        std::size_t done = 0;
        const auto room = static_cast<std::size_t>(want);
        while (done < room) {
            if (decoder_->InputAvailable() == 0 && inputLeft_ > 0) {
                const int got = ReadHost(input_.data(), static_cast<Tcl_WideInt>(input_.size()), errorCode);
                if (got < 0) return -1;
                decoder_->SetInput(input_.data(), static_cast<std::size_t>(got), inputLeft_ == 0);
            } else if (decoder_->InputAvailable() == 0) {
                decoder_->SetInput(input_.data(), 0, true);
            }
            const VfsDecoder::Result step = decoder_->Decode(buf + done, room - done);
            done += step.produced;
            if (step.status == VfsDecoder::Status::Error) {
                *errorCode = step.code;
                return -1;
            }
            if (step.status == VfsDecoder::Status::End && done < room) {
                *errorCode = 1;  // the stream ended before the member's size
                return -1;
            }
            if (step.status == VfsDecoder::Status::End) break;
        }
        return want;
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
        if (target > uncompressedSize_) {
            *errorCode = EINVAL;
            return -1;
        }
        if (target < position_) {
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
};

int CloseProc(ClientData data, Tcl_Interp* interp) {
    auto* stream = static_cast<MemberStream*>(data);
    const int rc = stream->Close(interp);
    delete stream;
    return rc == TCL_OK ? 0 : EINVAL;
}

int InputProc(ClientData data, char* buf, int toRead, int* errorCode) {
    return static_cast<MemberStream*>(data)->Read(buf, toRead, errorCode);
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

void WatchProc(ClientData, int) {}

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
    // Large blocks: fewer calls down, and the decoders work on whole blocks.
    Tcl_SetChannelBufferSize(chan, kChannelBuffer);
    return chan;
}
