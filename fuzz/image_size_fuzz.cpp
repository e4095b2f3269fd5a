// The image size probe on any bytes, each format's reader from the beginning of the data.
// A probe answers 0 or 1 and reads nothing past the end of the data.

#include "FuzzSupport.h"
#include "ImageData.h"
#include "ImageHeaderReader.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    using Probe = int (ImageHeaderReader::*)(CImageData&);
    for (const Probe probe : {&ImageHeaderReader::read_gif_size, &ImageHeaderReader::read_jpeg_size,
                              &ImageHeaderReader::read_bmp_size, &ImageHeaderReader::read_png_size}) {
        ImageBufferSource source(bytes);
        ImageHeaderReader reader(source);
        CImageData image;
        const int answer = (reader.*probe)(image);
        fuzz::check(answer == 0 || answer == 1, "a probe answers 0 or 1");
        fuzz::check(source.position() <= size, "a probe reads nothing past the end");
    }
    return 0;
}
