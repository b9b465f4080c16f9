// A map tile as the server sent it, decoded the way the basemap builder decodes it. Qt's image
// readers need no QGuiApplication (nor a display) for PNG and JPEG.
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QImage image;
    if (image.loadFromData(QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                   static_cast<qsizetype>(size))))
        (void)image.pixel(image.width() - 1, image.height() - 1);
    return 0;
}
