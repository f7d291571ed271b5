// The page framework's calls a front-end page test watches: page requests
// (passed on to the framework while gPassPageRequests is set), help texts,
// the backdrop scale and the face's kick. A test lists page_watch.cpp in its
// sources and wraps func_800C9138, func_800C92DC, func_800C9388 and
// func_800C5860.
#pragma once

namespace fetest {
extern bool gPassPageRequests;
}  // namespace fetest
