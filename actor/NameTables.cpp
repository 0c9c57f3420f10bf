/*
 * Finds a name's position in a fixed table by linear search; "Spine1" gives 1, and a name not in
 * the table, or in different case, gives no value.
 */
#include "actor/NameTables.h"

#include <algorithm>

namespace names {
namespace {

template <std::size_t N>
std::optional<int> indexIn(const std::array<const char *, N> &table, std::string_view name)
{
    // Comparing a string_view with a char pointer compares characters, not addresses.
    const auto it = std::find_if(table.begin(), table.end(), [name](const char *entry) { return name == entry; });
    if (it == table.end())
        return std::nullopt;
    return static_cast<int>(it - table.begin());
}

} // namespace

std::optional<int> modelBoneIndex(std::string_view name)
{
    return indexIn(modelBoneNames, name);
}

std::optional<int> segmentIndex(std::string_view name)
{
    return indexIn(segmentNames, name);
}

} // namespace names
