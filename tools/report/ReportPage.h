// What the HTML report's page brings of its own: its style sheet and its script, the same for
// every design; the page carries both inline, so it loads nothing.
#ifndef TARVOHWDB_TOOLS_REPORTPAGE_H
#define TARVOHWDB_TOOLS_REPORTPAGE_H

namespace TarvoHwDb {
namespace Tool {

// The CSS, for a <style> element.
const char* pageStyle();
// The JavaScript, for a <script> element inside a CDATA section (it holds no "]]>").
const char* pageScript();

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
