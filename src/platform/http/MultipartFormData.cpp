/*
 * Splits a complete form body held in memory by searching for its boundary text. The boundary is
 * taken from the content type first, and `parse` then walks from one delimiter to the next,
 * reading each part's head and copying out its data. Any malformed step ends the whole parse with
 * a reason and no parts; there is no partial result. Nothing is kept between calls.
 */
#include "platform/http/MultipartFormData.h"

#include <QList>

namespace {
constexpr int maxBoundaryLength = 70;

// The value of a parameter such as name="x" in a header value; quotes removed.
std::optional<QByteArray> parameter(const QByteArray& headerValue, const QByteArray& key)
{
    // Matches the key regardless of case on the header's side, so `key` must be passed in lower
    // case. Pieces without '=' such as form-data itself are skipped, and the first match wins.
    for (const QByteArray& piece : headerValue.split(';')) {
        const QByteArray item = piece.trimmed();
        const int equals = item.indexOf('=');
        if (equals < 0 || item.left(equals).trimmed().toLower() != key)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// The constant false lets a caller report and return in one expression. `error` may be null when
// the reason is not wanted.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Fills the part from its header lines; false when it names no field.
bool readPartHead(const QByteArray& head, MultipartPart& part, QString* error)
{
    bool named = false;
    for (const QByteArray& line : head.split('\n')) {
        // Splitting at '\n' leaves the '\r' on each line; trimming removes it.
        const QByteArray trimmed = line.trimmed();
        const int colon = trimmed.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray field = trimmed.left(colon).trimmed().toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        if (field == "content-disposition") {
            if (!value.toLower().startsWith("form-data"))
                return fail(error, QStringLiteral("a part is not form data"));
            if (const auto name = parameter(value, "name")) {
                part.name = QString::fromUtf8(*name);
                named = true;
            }
            // A present but empty filename still sets the optional, so the part counts as a file.
            if (const auto fileName = parameter(value, "filename"))
                part.fileName = QString::fromUtf8(*fileName);
        } else if (field == "content-type") {
            part.contentType = value;
        }
    }
    return named || fail(error, QStringLiteral("a part has no field name"));
}
} // namespace

namespace MultipartFormData {

std::optional<QByteArray> boundary(const QByteArray& contentType)
{
    // Without a semicolon, `mid` below starts at 0 and searches the bare type, which has no '='
    // and so yields no boundary.
    const int semicolon = contentType.indexOf(';');
    const QByteArray type
        = contentType.left(semicolon < 0 ? contentType.size() : semicolon).trimmed().toLower();
    if (type != "multipart/form-data")
        return std::nullopt;
    const auto value = parameter(contentType.mid(semicolon + 1), "boundary");
    // Lengths from 1 to 70 bytes pass; 71 is refused.
    if (!value || value->isEmpty() || value->size() > maxBoundaryLength)
        return std::nullopt;
    return value;
}

std::optional<std::vector<MultipartPart>> parse(
    const QByteArray& body, const QByteArray& boundaryText, QString* error)
{
    if (boundaryText.isEmpty()) {
        fail(error, QStringLiteral("no boundary"));
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundaryText;
    // The CRLF before a later delimiter belongs to the delimiter, not to the data it ends.
    const QByteArray separator = "\r\n" + delimiter;
    // Only the first delimiter may lack a CRLF, at the very start of the body. Otherwise whatever
    // precedes the first separator is skipped.
    int position = body.startsWith(delimiter) ? 0 : body.indexOf(separator);
    if (position < 0) {
        fail(error, QStringLiteral("the boundary does not occur"));
        return std::nullopt;
    }
    position += body.startsWith(delimiter) && position == 0 ? delimiter.size() : separator.size();
    std::vector<MultipartPart> parts;
    while (true) {
        // Bytes after the closing delimiter are ignored. A form that closes at once gives an empty
        // list, which is success and differs from nothing.
        if (body.mid(position, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(position, 2) != "\r\n") {
            fail(error, QStringLiteral("a boundary line is malformed"));
            return std::nullopt;
        }
        // The head lines follow the boundary line's CRLF; they may be none.
        const int headEnd = body.indexOf("\r\n\r\n", position);
        const int next = body.indexOf(separator, position + 2);
        // A blank line found beyond the next separator belongs to a later part, so this one has no
        // complete head.
        if (headEnd < 0 || next < 0 || headEnd > next) {
            fail(error, QStringLiteral("a part is incomplete"));
            return std::nullopt;
        }
        MultipartPart part;
        if (!readPartHead(body.mid(position + 2, headEnd - position - 2), part, error))
            return std::nullopt;
        // With the head ending at 40 and the next separator at 50, the data is the 6 bytes from 44
        // to 49.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        position = next + separator.size();
    }
}

// The pointer refers into `parts` and lasts only while that vector is alive and unchanged.
const MultipartPart* find(const std::vector<MultipartPart>& parts, const QString& name)
{
    for (const MultipartPart& part : parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

} // namespace MultipartFormData
