// The Xlib message box.
#include "startup/fatal_box_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quenlet::startup::platform {

namespace {

constexpr int kMargin = 20;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
// Counted in bytes, not characters, so a long line is cut into 90-byte pieces.
constexpr size_t kWrapColumn = 90;

// The text cut into lines at line breaks and, for long lines, every kWrapColumn bytes.
std::vector<std::string> WrapLines(const char* text) {
    std::vector<std::string> lines;
    std::string current;
    for (const char* p = text; *p != '\0'; ++p) {
        // A full line is pushed before its 91st byte, so a 95-byte line gives lines of 90 and 5
        // bytes. A newline right after exactly 90 bytes closes that line without adding an empty
        // one. A trailing newline leaves a final empty line.
        if (*p == '\n' || current.size() >= kWrapColumn) {
            lines.push_back(current);
            current.clear();
            if (*p == '\n') continue;
        }
        current.push_back(*p == '\t' ? ' ' : *p);
    }
    lines.push_back(current);
    return lines;
}

// Owns the display connection, the window and the drawing resources of one box.
class MessageBox {
public:
    MessageBox(Display* display, const char* title, const char* text)
        : display_(display), lines_(WrapLines(text)) {
        // The title also heads the text: without a window manager there is no title bar.
        lines_.insert(lines_.begin(), {title, ""});
        font_ = XLoadQueryFont(display_, "fixed");
        // The line height is the font's ascent plus descent plus 2 pixels. It falls back to 15
        // when the "fixed" font cannot be loaded.
        lineHeight_ = font_ != nullptr ? font_->ascent + font_->descent + 2 : 15;
        int textWidth = 0;
        for (const std::string& line : lines_) textWidth = std::max(textWidth, TextWidth(line));
        // The width is at least 320. The height stacks margin, lines, margin, button and margin: 5
        // lines of 15 pixels give 20+75+20+28+20 = 163.
        width_ = std::max(320, textWidth + 2 * kMargin);
        height_ = kMargin + static_cast<int>(lines_.size()) * lineHeight_ + kMargin + kButtonHeight + kMargin;

        const int screen = DefaultScreen(display_);
        // The box is centred on the screen, but clamped to the top-left corner when it is larger
        // than the screen.
        const int x = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
        const int y = std::max(0, (DisplayHeight(display_, screen) - height_) / 2);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width_, height_, 1,
                                      BlackPixel(display_, screen), WhitePixel(display_, screen));
        SetTitle(title);
        MarkAsModalDialog();
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        // With WM_DELETE_WINDOW registered, a window manager's close request arrives as a
        // ClientMessage, which Run treats as a dismissal.
        XSetWMProtocols(display_, window_, &deleteWindow_, 1);
        XSelectInput(display_, window_,
                     ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask);

        gc_ = XCreateGC(display_, window_, 0, nullptr);
        XSetForeground(display_, gc_, BlackPixel(display_, screen));
        if (font_ != nullptr) XSetFont(display_, gc_, font_->fid);
    }
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;
    // The GC and font are freed before the window is destroyed. The flush sends these requests
    // before the caller closes the display.
    ~MessageBox() {
        XFreeGC(display_, gc_);
        if (font_ != nullptr) XFreeFont(display_, font_);
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }

    // Maps the window, rings the bell and handles events until the box is dismissed.
    void Run() {
        XMapRaised(display_, window_);
        XBell(display_, 0);
        for (;;) {
            XEvent event;
            // XNextEvent blocks, so the process waits here until the box is dismissed.
            XNextEvent(display_, &event);
            switch (event.type) {
                case Expose:
                    // Only the last Expose of a series redraws, and Draw clears and repaints the
                    // whole window.
                    if (event.xexpose.count == 0) Draw();
                    break;
                case KeyPress: {
                    // Index 0 takes the unshifted keysym, so modifier keys do not change which
                    // keys dismiss the box.
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) return;
                    break;
                }
                case ButtonRelease:
                    // Only a release inside the drawn button's rectangle dismisses the box,
                    // wherever the press happened.
                    if (InButton(event.xbutton.x, event.xbutton.y)) return;
                    break;
                case ClientMessage:
                    if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) return;
                    break;
                default:
                    break;
            }
        }
    }

private:
    int TextWidth(const std::string& s) const {
        // Without a font, each byte counts as 7 pixels wide.
        if (font_ == nullptr) return static_cast<int>(s.size()) * 7;
        return XTextWidth(font_, s.data(), static_cast<int>(s.size()));
    }

    void SetTitle(const char* title) {
        XStoreName(display_, window_, title);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        // The UTF-8 _NET_WM_NAME property complements XStoreName's legacy name for window managers
        // that read it.
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
        XClassHint hint{const_cast<char*>("fatalError"), const_cast<char*>("Quenlet")};
        XSetClassHint(display_, window_, &hint);
    }

    void MarkAsModalDialog() {
        // These hints ask a window manager to treat the box as a modal dialog kept above other
        // windows.
        Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
        Atom states[] = {XInternAtom(display_, "_NET_WM_STATE_MODAL", False),
                         XInternAtom(display_, "_NET_WM_STATE_ABOVE", False)};
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
    }

    // The button is centred horizontally and sits one margin above the bottom edge.
    int ButtonX() const { return (width_ - kButtonWidth) / 2; }
    int ButtonY() const { return height_ - kMargin - kButtonHeight; }
    bool InButton(int x, int y) const {
        return x >= ButtonX() && x < ButtonX() + kButtonWidth && y >= ButtonY() &&
               y < ButtonY() + kButtonHeight;
    }

    void Draw() {
        XClearWindow(display_, window_);
        const int ascent = font_ != nullptr ? font_->ascent : 11;
        int y = kMargin + ascent;
        for (const std::string& line : lines_) {
            XDrawString(display_, window_, gc_, kMargin, y, line.data(), static_cast<int>(line.size()));
            y += lineHeight_;
        }
        XDrawRectangle(display_, window_, gc_, ButtonX(), ButtonY(), kButtonWidth, kButtonHeight);
        const std::string ok = "OK";
        // The label is centred horizontally in the button, and its baseline sits near the button's
        // vertical middle.
        XDrawString(display_, window_, gc_, ButtonX() + (kButtonWidth - TextWidth(ok)) / 2,
                    ButtonY() + (kButtonHeight + ascent) / 2 - 1, ok.data(), static_cast<int>(ok.size()));
        XFlush(display_);
    }

    Display* display_;
    std::vector<std::string> lines_;
    XFontStruct* font_ = nullptr;
    int lineHeight_ = 15;
    int width_ = 0;
    int height_ = 0;
    Window window_ = 0;
    Atom deleteWindow_ = 0;
    GC gc_ = nullptr;
};

}  // namespace

void ShowX11MessageBox(const char* title, const char* text) {
    Display* display = XOpenDisplay(nullptr);
    // Without a reachable display nothing is shown, and the call returns at once.
    if (display == nullptr) return;
    {
        // The inner scope runs the MessageBox destructor, which still uses the connection, before
        // XCloseDisplay closes it.
        MessageBox box(display, title, text);
        box.Run();
    }
    XCloseDisplay(display);
}

}  // namespace quenlet::startup::platform
