// q804-config: the Veltrano Q804 RGB configurator.
//   q804-config [/Start | --start] [/Kill | --kill] [--simulate[=STATE_FILE]]
//   q804-config --help | --version

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "app/application.h"

int main(int argc, char** argv) {
#if defined(M_MMAP_THRESHOLD)
    // The skin's pictures are decoded for a moment and dropped again (StatePicture). With
    // the allocator's sliding threshold, the second decode would land on the heap and its
    // pages stay with the process after it is freed; a fixed threshold keeps every large
    // picture in a mapping of its own that goes back to the system when it is dropped.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return q804::CQuorvaneApp::Run(argc, argv);
}
