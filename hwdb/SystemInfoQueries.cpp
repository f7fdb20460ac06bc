// Format version and FPGA system information.
#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

// Reads the format version from the document element itself, where a successful load guarantees it
// is present, and the FPGA fields from the first SYSTEMINFO element, an absent attribute giving
// the empty text.
StringBase QuillonHwDbImp::GetHwSpecVersion() const {
    return StringBase(root->getAttribute("QLNVERSION"));
}

StringBase QuillonHwDbImp::GetFPGAArchitecture() const {
    return firstMatchAttribute("SYSTEMINFO", {}, "ARCH");
}

StringBase QuillonHwDbImp::GetFPGADevice() const {
    return firstMatchAttribute("SYSTEMINFO", {}, "DEVICE");
}

StringBase QuillonHwDbImp::GetFPGAPackage() const {
    return firstMatchAttribute("SYSTEMINFO", {}, "PACKAGE");
}

StringBase QuillonHwDbImp::GetFPGASpeedGrade() const {
    return firstMatchAttribute("SYSTEMINFO", {}, "SPEEDGRADE");
}

}  // namespace TarvoHwDb
