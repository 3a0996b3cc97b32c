/*
 * Turns a multipart POST into a checked frame upload or a refusal with an HTTP status. The checks
 * run from method and form structure to required fields, size and finally JPEG content, and the
 * first failure decides the answer. A caller tells the outcomes apart by whether the upload is
 * set.
 */
#include "FrameUpload.h"

#include "platform/http/MultipartFormData.h"

#include <turbojpeg.h>

#include <memory>

namespace {
FrameUploadResult refuse(int status, const QString& reason)
{
    FrameUploadResult result;
    result.status = status;
    result.reason = reason;
    return result;
}
} // namespace

namespace Jpeg {
// Tests the start and end markers first, then lets the decoder read the header for the dimensions.
// The pixel data is not decoded, so damage in the middle of the image can pass.
bool isValid(const QByteArray& bytes)
{
    if (bytes.size() < 4 || !bytes.startsWith("\xff\xd8\xff") || !bytes.endsWith("\xff\xd9"))
        return false;
    // The deleter frees the decoder on return; if its creation failed, the handle is null, the
    // deleter is not run and the result is false.
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), &tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    return decoder
        && tjDecompressHeader3(decoder.get(), data, static_cast<unsigned long>(bytes.size()), &width, &height,
               &subsampling, &colourspace)
        == 0
        && width > 0 && height > 0;
}
} // namespace Jpeg

FrameUploadResult FrameUploadResult::read(const HttpServerRequest& request, qint64 maxFrameBytes)
{
    if (request.method != "POST")
        return refuse(405, QStringLiteral("frames are sent with POST"));
    const auto boundary = MultipartFormData::boundary(request.header("Content-Type").value_or(QByteArray()));
    if (!boundary)
        return refuse(415, QStringLiteral("the upload is not a multipart form"));
    QString error;
    const auto parts = MultipartFormData::parse(request.body, *boundary, &error);
    if (!parts)
        return refuse(400, QStringLiteral("the multipart form is broken: %1").arg(error));
    const MultipartPart* id = MultipartFormData::find(*parts, QStringLiteral("id"));
    const MultipartPart* path = MultipartFormData::find(*parts, QStringLiteral("path"));
    const MultipartPart* frame = MultipartFormData::find(*parts, QStringLiteral("frame"));
    // The frame must carry a file name, so a plain text field called "frame" is refused. The id
    // and path need only be present; their text may be empty.
    if (!id || !path || !frame || !frame->fileName)
        return refuse(400, QStringLiteral("the form needs the fields id and path and the file frame"));
    // A frame of exactly the maximum size passes. Testing this before the JPEG check spares the
    // decoder oversized data.
    if (frame->data.size() > maxFrameBytes)
        return refuse(413, QStringLiteral("the frame is larger than %1 bytes").arg(maxFrameBytes));
    if (!Jpeg::isValid(frame->data))
        return refuse(415, QStringLiteral("the frame is not a JPEG image"));
    FrameUploadResult result;
    result.upload = FrameUpload { QString::fromUtf8(id->data), QString::fromUtf8(path->data), frame->data };
    return result;
}
