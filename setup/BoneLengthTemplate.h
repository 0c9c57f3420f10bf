#pragma once

#include "actor/BodyDimensions.h"

#include <QByteArray>
#include <QString>

// A body-dimension template: an XML ".mcc" file with the root "BonesLength" holding one
// "BoneLength" element per dimension, its attributes "index" and "value" (centimetres).
namespace BoneLengthTemplate {

// Where the built-in templates live, relative to the working directory.
inline constexpr const char *builtInFolder = "Resources/Templates/BonesLength/";

// The file's bytes for the 15 dimensions: UTF-8, indented by one blank, each value in its
// shortest form with 6 significant digits.
QByteArray toXml(const BodyDimensions &values);

// Reads a template into `values`: the dimensions it names replace theirs, the others keep
// theirs. A file that cannot be read or parsed (or is larger or deeper than a template can be),
// or that holds a value no body has (not a number, not above 0, 300 cm or more), is refused
// with the reason in `error`, and `values` stays as it was.
[[nodiscard]] bool read(const QString &path, BodyDimensions &values, QString &error);
[[nodiscard]] bool parse(const QByteArray &xml, BodyDimensions &values, QString &error);

// Writes the template in place of `path`, never leaving a half-written file there.
[[nodiscard]] bool write(const QString &path, const BodyDimensions &values, QString &error);

} // namespace BoneLengthTemplate
