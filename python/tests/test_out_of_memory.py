"""A load that runs out of memory raises MemoryError, in open() and in is_valid()."""

import subprocess
import sys

# Run in a fresh interpreter: its address space is limited to what it uses already plus less
# than the description's tree needs.
SCRIPT = r"""
import resource, sys
import tarvo_hwdb as hw
path = sys.argv[1]
with open("/proc/self/statm") as f:
    in_use = int(f.read().split()[0]) * resource.getpagesize()
limit = in_use + (24 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
for call in (hw.open, hw.is_valid):
    try:
        call(path)
        print("loaded")
    except MemoryError:
        print("MemoryError")
"""


def test_out_of_memory_is_memory_error(tmp_path):
    module = ('<MODULE INSTANCE="m" MODTYPE="t"><PARAMETERS>'
              + "".join('<PARAMETER NAME="C_P%d" VALUE="0x00000000"/>' % i for i in range(12))
              + "</PARAMETERS></MODULE>\n")
    path = tmp_path / "large.xml"
    with open(path, "w") as f:
        f.write('<SYSTEM QLNVERSION="1.2"><SYSTEMINFO/><MODULES>\n')
        f.write(module * (48 * 1024 * 1024 // len(module)))
        f.write("</MODULES></SYSTEM>\n")
    out = subprocess.run([sys.executable, "-c", SCRIPT, str(path)], capture_output=True,
                         text=True, check=True)
    assert out.stdout.split() == ["MemoryError", "MemoryError"]
