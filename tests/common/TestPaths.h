#pragma once

#include <QString>

namespace testpaths {

// The staged run tree (build/run): resources exactly as the program reads them.
QString runDir();
// The source checkout, for committed fixtures.
QString sourceDir();

} // namespace testpaths
