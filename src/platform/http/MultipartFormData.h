// Reads a multipart/form-data body (the form of browser and frame uploads)
// into its parts. Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct MultipartPart {
    QString name;
    // Present for file parts.
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

namespace MultipartFormData {
// The boundary of a "multipart/form-data; boundary=..." content type, or nothing.
std::optional<QByteArray> boundary(const QByteArray& contentType);
// The parts of the body, or nothing (with the reason in `error`) when the body
// is not a complete multipart form with that boundary.
std::optional<std::vector<MultipartPart>> parse(
    const QByteArray& body, const QByteArray& boundary, QString* error = nullptr);
// The first part of that name, or nullptr.
const MultipartPart* find(const std::vector<MultipartPart>& parts, const QString& name);
} // namespace MultipartFormData
