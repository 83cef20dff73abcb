// The Linux shell link: collects the fields in memory and writes a .lnk file on Save.
#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>

#include "windows/linux/ansi_text.h"
#include "windows/linux/native_text.h"
#include "windows/linux/shell_link_format.h"
#include "windows/platform.h"

namespace quenlet::windows {
namespace {

using linux_layer::ShellLinkFields;

class LinuxShellLink final : public ShellLink {
public:
    // The interface fixes both which LinkText form Store accepts and whether BuildShellLink writes
    // UTF-16 or Windows-1252 strings.
    explicit LinuxShellLink(LinkInterface which) { fields_.unicode = which == LinkInterface::Unicode; }

    bool SetArguments(const LinkText& text) override { return Store(text, fields_.arguments); }
    bool SetDescription(const LinkText& text) override { return Store(text, fields_.description); }
    bool SetIconLocation(const LinkText& path, int index) override {
        // If the path is refused, the icon index keeps its previous value.
        if (!Store(path, fields_.iconLocation)) return false;
        fields_.iconIndex = index;
        return true;
    }
    bool SetPath(const LinkText& target) override { return Store(target, fields_.target); }
    bool SetShowCmd(int showCommand) override {
        // A negative command wraps modulo 2^32, e.g. -1 becomes 0xFFFFFFFF in the file.
        fields_.showCommand = static_cast<std::uint32_t>(showCommand);
        return true;
    }
    bool SetWorkingDirectory(const LinkText& directory) override {
        return Store(directory, fields_.workingDirectory);
    }

    // The file is written by this object itself.
    bool PrepareSave() override { return true; }

    std::string Save(const std::u16string& path) override {
        const std::string fileName = linux_layer::NativeFileName(path);
        // The bytes are built before the file is opened, so a failed build cannot leave a
        // truncated file behind.
        const std::vector<std::byte> bytes = linux_layer::BuildShellLink(fields_);
        // O_TRUNC replaces an existing file of that name. Mode 0666 is reduced by the process
        // umask.
        int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return Tcl_ErrnoMsg(errno);
        std::size_t done = 0;
        int error = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            // A write interrupted by a signal is retried; a short write continues from the bytes
            // already done.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 is reported as EIO so the loop cannot spin forever.
                error = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // A close failure is reported only when no write failed, so the first error is the one
        // returned.
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            // A partly written link is worse than none.
            ::unlink(fileName.c_str());
            return Tcl_ErrnoMsg(error);
        }
        // An empty text signals success to the caller.
        return {};
    }

private:
    // Takes the text in the form of this link's interface; the other form is refused.
    bool Store(const LinkText& text, std::u16string& field) const {
        if (fields_.unicode) {
            if (auto* units = std::get_if<std::u16string>(&text)) {
                field = *units;
                return true;
            }
            return false;
        }
        if (auto* bytes = std::get_if<std::string>(&text)) {
            field = linux_layer::Cp1252ToUtf16(*bytes);
            return true;
        }
        return false;
    }

    ShellLinkFields fields_;
};

}  // namespace

namespace platform {

std::unique_ptr<ShellLink> CreateShellLink(LinkInterface which) {
    // Never returns null.
    return std::make_unique<LinuxShellLink>(which);
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    // The ANSI code page is taken to be Windows-1252.
    return linux_layer::Cp1252ToUtf16(ansi);
}

}  // namespace platform
}  // namespace quenlet::windows
