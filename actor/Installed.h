#pragma once

#include <atomic>

// The one implementation of an interface installed for the whole process: how a lower layer
// reaches an upper one. The program installs it where it puts the two together; not owned,
// nullptr removes it.
template <typename Interface>
class Installed
{
public:
    static Interface *instance() { return current.load(); }
    static void setInstance(Interface *installed) { current.store(installed); }

private:
    static inline std::atomic<Interface *> current{nullptr};
};
