// The load entry. vi_mcn is defined by each deliverable's generated records.
#include "kalends/shell.h"

extern "C" {

void himodcn(void) {}

const ModuleImageInfo* mcn_main(ControlBlock* gcb_anchor, void* pidb_anchor) {
    v_global_gcb_anchor = gcb_anchor;
    v_global_pidb_anchor = pidb_anchor;
    himodcn();
    Exported_QVHandle = gcb_anchor != nullptr ? gcb_anchor->kernel : nullptr;
    return &vi_mcn;
}

}  // extern "C"
