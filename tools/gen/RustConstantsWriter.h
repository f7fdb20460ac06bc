// gen's Rust constants: one `pub const` for every macro of the C header of the same plan, with
// the same name and the same value (addresses and sizes as usize, parameters as u32, u64 or
// i64, presence as bool, texts as &str), and no dependency, for a #![no_std] crate to `mod` or
// `include!`.
#ifndef TARVOHWDB_TOOLS_GEN_RUSTCONSTANTSWRITER_H
#define TARVOHWDB_TOOLS_GEN_RUSTCONSTANTSWRITER_H

#include <string>

#include "gen/HeaderPlan.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// The module of a header's plan, written into sink as it is rendered; it only formats, so it
// throws nothing but running out of memory and what sink throws.
void writeRustConstants(const HeaderPlan& plan, TextSink& sink);
// The whole module of model: planCHeader, then writeRustConstants into one string.
std::string renderRustConstants(const ExportModel& model, const HeaderOptions& options);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
