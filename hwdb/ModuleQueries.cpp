// Module queries: processors, components of a type, peripherals, and a module's own attributes
// and parameters.
#include <algorithm>

#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

namespace {

// Answers questions about modules by picking a path template, filling its %s markers with the
// caller's text and running it on the loaded tree through the shared helpers. List queries turn
// the matches into INSTANCE names, while single-value queries read one attribute of the first
// match. Parameters and peripherals sit at different depths or under different element names in
// the two layouts, so their queries choose a template by isFlatLayout. The helpers dereference the
// tree, so a document must have been parsed first.
const char* const PROCESSORS_OF_TYPE = "MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = %s)]";
const char* const MODULES_OF_TYPE = "MODULES/MODULE[@MODTYPE = %s]";
const char* const MODULE_EXISTS = "MODULES/MODULE[(@INSTANCE = %s)]";
const char* const FLAT_PARAMETER = "MODULES/MODULE[@INSTANCE = %s]/PARAMETER[(@NAME = %s)]";
const char* const GROUPED_PARAMETER =
    "MODULES/MODULE[@INSTANCE = %s]/PARAMETERS/PARAMETER[(@NAME = %s)]";
const char* const FLAT_PERIPHERALS = "MODULES/MODULE[@INSTANCE = %s]/PERIPHERALS/MODULE";
const char* const GROUPED_PERIPHERALS = "MODULES/MODULE[@INSTANCE = %s]/PERIPHERALS/PERIPHERAL";

StringBase instanceOf(const XmlElement* e) {
    return StringBase(e->getAttribute("INSTANCE"));
}

}  // namespace

StringList QuillonHwDbImp::GetProcessors(const StringBase& procType) const {
    StringList result;
    XmlElementListPtr matches = select(PROCESSORS_OF_TYPE, {procType.c_str()});
    result.reserve(matches->size());
    for (const XmlElement* e : *matches) {
        StringBase name = instanceOf(e);
        // A processor whose name comes out empty is left out, so the result can be shorter than
        // the matches; GetComponents and GetPeripherals keep such entries.
        if (!name.empty()) result.push_back(std::move(name));
    }
    return result;
}

StringList QuillonHwDbImp::GetProcessors() const {
    return GetProcessors("*");
}

StringList QuillonHwDbImp::GetComponents(const StringBase& modType) const {
    StringList result;
    if (isEmptyText(modType)) return result;
    XmlElementListPtr matches = select(MODULES_OF_TYPE, {modType.c_str()});
    result.reserve(matches->size());
    for (const XmlElement* e : *matches) result.push_back(instanceOf(e));
    return result;
}

// Sorted in byte order with repeats dropped: StringBase's less-than is unsigned byte order.
StringList QuillonHwDbImp::GetPeripherals(const StringBase& procInstance) const {
    const char* format = isFlatLayout() ? FLAT_PERIPHERALS : GROUPED_PERIPHERALS;
    XmlElementListPtr matches = select(format, {procInstance.c_str()});
    StringList result;
    result.reserve(matches->size());
    for (const XmlElement* e : *matches) result.push_back(instanceOf(e));
    // unique drops only neighbouring repeats, so the sort must come first: b, a, b becomes a, b, b
    // and then a, b.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

StringBase QuillonHwDbImp::GetProcessorType(const StringBase& instance) const {
    // IPTYPE is not tested, so the instance of a module that is no processor gets its type as
    // well.
    return GetComponentType(instance);
}

StringBase QuillonHwDbImp::GetProcessorVersion(const StringBase& instance) const {
    return GetComponentVersion(instance);
}

unsigned char QuillonHwDbImp::HasComponent(const StringBase& instance) const {
    if (isEmptyText(instance)) return 0;
    return matchesAny(MODULE_EXISTS, {instance.c_str()}) ? 1 : 0;
}

StringBase QuillonHwDbImp::GetComponentType(const StringBase& instance) const {
    return moduleAttribute(instance, "MODTYPE");
}

StringBase QuillonHwDbImp::GetComponentVersion(const StringBase& instance) const {
    return moduleAttribute(instance, "HWVERSION");
}

StringBase QuillonHwDbImp::GetComponentClass(const StringBase& instance) const {
    return moduleAttribute(instance, "MODCLASS");
}

StringBase QuillonHwDbImp::GetParameterStrValue(const StringBase& instance,
                                                const StringBase& paramName) const {
    if (isEmptyText(instance)) return StringBase();
    const char* format = isFlatLayout() ? FLAT_PARAMETER : GROUPED_PARAMETER;
    // Values fill the markers in order, so the instance must precede the parameter name; a missing
    // module, parameter or VALUE gives the empty text alike.
    return firstMatchAttribute(format, {instance.c_str(), paramName.c_str()}, "VALUE");
}

}  // namespace TarvoHwDb
