#pragma once

// ThreadSanitizer build only (elsewhere it does nothing): the checker stops watching the threads
// of Qt's global pool. Qt converts and scales large images on them (a QPixmap made from a
// picture file is enough), handing its own tasks and the pool's thread lists between them under
// locks the checker cannot see, since Qt is not built for it; those hand-overs show only Qt's
// allocator calls, and no suppression could name them without hiding races of ours. Nothing of
// ours runs on that pool: code that ever needs one takes a pool of its own, which the checker
// watches. The program, face-probe and the test programs call it once their application object
// exists.
#if defined(__SANITIZE_THREAD__)
void unwatchQtThreadPool();
#else
inline void unwatchQtThreadPool() {}
#endif
