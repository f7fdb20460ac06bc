// Debug topology: the debug modules and the processors each of them reaches.
#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

// Not built yet: no debug modules, nothing connected.
StringList QuillonHwDbImp::GetDebugComponents() const { return StringList(); }
StringList QuillonHwDbImp::GetDebugConnectedProcessors(const StringBase&) const {
    return StringList();
}
StringList QuillonHwDbImp::GetDebugComponentTypes(const StringBase&) const { return StringList(); }
StringBase QuillonHwDbImp::GetBusInterfaceBusName(const StringBase&, const StringBase&,
                                                  const StringBase&) const {
    return StringBase();
}
StringBase QuillonHwDbImp::GetPortSignalName(const StringBase&, const StringBase&) const {
    return StringBase();
}
StringList QuillonHwDbImp::GetSoftDebugConnectedProcessors(const StringBase&) const {
    return StringList();
}
StringList QuillonHwDbImp::GetJtagConnectedProcessors(const StringBase&) const {
    return StringList();
}

}  // namespace TarvoHwDb
