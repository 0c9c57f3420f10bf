/*
 * Reads both folders from environment variables; one that is unset gives an empty string.
 */
#include "TestPaths.h"

#include <QProcessEnvironment>

namespace testpaths {

QString runDir()
{
    return QProcessEnvironment::systemEnvironment().value("STRIVORA_RUN_DIR");
}

QString sourceDir()
{
    return QProcessEnvironment::systemEnvironment().value("STRIVORA_SOURCE_DIR");
}

} // namespace testpaths
