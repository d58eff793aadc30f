#include "appicons/image.h"

#include <windows.h>

#include <wincodec.h>

#include "platform/win/com.h"

namespace kes::appicons {

namespace {

using appicons::ImageFormat;
using platform::win::ComPtr;

// The first frame of the picture through the Windows Imaging Component's decoder of that one format,
// with its size.
struct WicFrame {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
};

const GUID* container_of(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png:
        return &GUID_ContainerFormatPng;
    case ImageFormat::Jpeg:
        return &GUID_ContainerFormatJpeg;
    case ImageFormat::Gif:
        return &GUID_ContainerFormatGif;
    case ImageFormat::Bmp:
        return &GUID_ContainerFormatBmp;
    case ImageFormat::WebP:
        return &GUID_ContainerFormatWebp;
    case ImageFormat::Ico:
        break;
    }
    return nullptr;
}

bool open_frame(ImageFormat format, std::string_view bytes, WicFrame& wic) {
    const GUID* container = container_of(format);
    if (!container || bytes.size() > MAXDWORD) return false;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, wic.factory.out_void())))
        return false;
    if (FAILED(wic.factory->CreateStream(reinterpret_cast<IWICStream**>(wic.stream.out_void()))))
        return false;
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    if (FAILED(wic.stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size())))) return false;
    if (FAILED(wic.factory->CreateDecoder(*container, nullptr,
                                          reinterpret_cast<IWICBitmapDecoder**>(wic.decoder.out_void()))))
        return false;
    if (FAILED(wic.decoder->Initialize(wic.stream.operator->(), WICDecodeMetadataCacheOnDemand)))
        return false;
    if (FAILED(wic.decoder->GetFrame(0, reinterpret_cast<IWICBitmapFrameDecode**>(wic.frame.out_void()))))
        return false;
    return SUCCEEDED(wic.frame->GetSize(&wic.width, &wic.height)) && wic.width > 0 && wic.height > 0;
}

} // namespace

std::optional<appicons::ImageSize> picture_size(ImageFormat format, std::string_view bytes) {
    const platform::win::ComApartment apartment;
    WicFrame wic;
    if (!open_frame(format, bytes, wic)) return std::nullopt;
    return appicons::ImageSize{wic.width, wic.height};
}

std::optional<appicons::RgbaIcon> decode_picture(ImageFormat format, std::string_view bytes) {
    const platform::win::ComApartment apartment;
    WicFrame wic;
    if (!open_frame(format, bytes, wic) || wic.width > appicons::kMaxDecodeSide ||
        wic.height > appicons::kMaxDecodeSide)
        return std::nullopt;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(wic.factory->CreateFormatConverter(
            reinterpret_cast<IWICFormatConverter**>(converter.out_void()))))
        return std::nullopt;
    if (FAILED(converter->Initialize(wic.frame.operator->(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    std::string bgra(std::size_t{wic.width} * wic.height * 4, '\0');
    if (FAILED(converter->CopyPixels(nullptr, wic.width * 4, static_cast<UINT>(bgra.size()),
                                     reinterpret_cast<BYTE*>(bgra.data()))))
        return std::nullopt;
    appicons::RgbaIcon icon;
    icon.width = wic.width;
    icon.height = wic.height;
    icon.pixels = std::move(bgra);
    for (std::size_t i = 0; i + 3 < icon.pixels.size(); i += 4)
        std::swap(icon.pixels[i], icon.pixels[i + 2]);
    return icon;
}

} // namespace kes::appicons
