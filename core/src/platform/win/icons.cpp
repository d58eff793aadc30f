#include "appicons/extract.h"

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/win/win_text.h"

namespace kes::appicons {

namespace {

struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// The whole screen's device context, released by its owner.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// A top-down 32-bit description followed by a zeroed colour table, as GetDIBits may write one.
struct DibDescription {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// The bitmap's pixels, 4 bytes each (blue, green, red, fourth byte), rows top to bottom.
std::optional<std::string> read_dib_bits(HDC dc, HBITMAP bitmap, LONG width, LONG height) {
    DibDescription description{};
    description.header.biSize = sizeof(BITMAPINFOHEADER);
    description.header.biWidth = width;
    description.header.biHeight = -height;
    description.header.biPlanes = 1;
    description.header.biBitCount = 32;
    description.header.biCompression = BI_RGB;
    std::string pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\0');
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                  reinterpret_cast<BITMAPINFO*>(&description), DIB_RGB_COLORS) == 0)
        return std::nullopt;
    return pixels;
}

bool any_alpha(const std::string& bgra) {
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        if (bgra[i] != 0) return true;
    }
    return false;
}

} // namespace

std::optional<appicons::RgbaIcon> extract_icon(std::string_view path, std::int32_t index,
                                               std::uint32_t size) {
    const std::wstring wide = platform::win::wide(path);
    HICON large = nullptr;
    HICON small = nullptr;
    const HRESULT result = SHDefExtractIconW(wide.c_str(), index, 0, &large, &small, MAKELONG(size, 16));
    const OwnedIcon large_owner(large);
    const OwnedIcon small_owner(small);
    if (result != S_OK || !large) return std::nullopt;

    ICONINFO info{};
    if (!GetIconInfo(large, &info)) return std::nullopt;
    const OwnedBitmap colour_bitmap(info.hbmColor);
    const OwnedBitmap mask_bitmap(info.hbmMask);
    const ScreenDc screen;
    if (!screen.get() || !info.hbmColor) return std::nullopt;

    BITMAP facts{};
    if (GetObjectW(info.hbmColor, sizeof facts, &facts) != sizeof facts) return std::nullopt;
    const LONG width = facts.bmWidth;
    const LONG height = facts.bmHeight;
    const auto max_side = static_cast<LONG>(appicons::kMaxExtractSide);
    if (width < 1 || width > max_side || height < 1 || height > max_side) return std::nullopt;

    const auto colour = read_dib_bits(screen.get(), info.hbmColor, width, height);
    if (!colour) return std::nullopt;
    std::optional<std::string> mask;
    if (!any_alpha(*colour) && info.hbmMask) mask = read_dib_bits(screen.get(), info.hbmMask, width, height);
    return appicons::bgra_to_rgba(*colour, mask ? std::optional<std::string_view>(*mask) : std::nullopt,
                                  static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

} // namespace kes::appicons
