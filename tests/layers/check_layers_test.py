#!/usr/bin/env python3
"""The layer check fails on each kind of include or declaration it exists to stop, and passes
a clean tree.

Each case plants one file with one line in a small tree whose own files keep to the layers,
then runs scripts/check_layers.py on it.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

# Lines every folder may hold, so a planted one is the only thing the check can find.
CLEAN_TREE = {
    "platform/wgl/Context.cpp": ["#include <EGL/egl.h>", "#include <GL/glx.h>",
                                 "#include <X11/Xlib.h>", "#include <GL/gl.h>",
                                 "#include <wx/glcanvas.h>"],
    "geometry/Point3d.h": ["#include <cmath>"],
    "support/Text.cpp": ['#include "geometry/Point3d.h"'],
    "database/Texture.cpp": ['#include "support/Text.h"', "#include <GL/gl.h>",
                             "#include <GL/glu.h>"],
    "settings/Style.h": ["class CStyle {", "};"],
    "topology/Face.h": ["class CFace {", "};"],
    "topology/Face.cpp": ['#include "topology/Face.h"', '#include "settings/Style.h"'],
    "components/Group.h": ["class CGroup {", "};"],
    "components/Text.cpp": ['#include "database/Entity.h"', '#include "settings/Style.h"',
                            '#include "topology/Face.h"', "#include <GL/gl.h>"],
    "model/ZephyronModel.cpp": ['#include "database/CurrentModel.h"',
                                '#include "settings/Style.h"'],
    "scenegraph/engine/Core.h": ["class igObject {", "};"],
    "scenegraph/engine/Nodes.cpp": ['#include "Core.h"', "#include <GL/gl.h>"],
    "scenegraph/ext/Keys.cpp": ['#include "scenegraph/engine/Core.h"'],
    "scenegraph/Scene.h": ["class Scene;"],
    "scenegraph/Scene.cpp": ['#include "engine/Core.h"', '#include "scenegraph/ext/Keys.h"',
                             '#include "model/ZephyronModel.h"'],
    "view/ItemBuffer.h": ["class CItemBuffer : public CObject {", "};"],
    "view/ZphView.cpp": ['#include "model/ZephyronModel.h"', '#include "ItemBuffer.h"',
                         '#include "../scenegraph/Scene.h"', "#include <GL/gl.h>"],
    "tools/Tool.cpp": ['#include "view/ZphView.h"', "#include <GL/gl.h>"],
    "viewer/Command.h": ["class CCommand", "{", "};"],
    "viewer/MainFrame.cpp": ['#include "tools/Tool.h"', "#include <wx/menu.h>",
                             "#include <GL/gl.h>"],
}

# (planted file, its line, whether the check must fail)
CASES = [
    (None, None, False),
    # Folders and floors.
    ("database/Layer.cpp", '#include "settings/Style.h"', True),
    ("database/Material.cpp", '#include "model/ZephyronModel.h"', True),
    ("components/Dimension.cpp", '#include "model/ZephyronModel.h"', True),
    ("settings/Camera.cpp", '#include "view/ZphView.h"', True),
    ("support/Writer.cpp", '#include "tests/support/ModelWriter.h"', True),
    ("view/ZphViewText.cpp", '#include "model/ZephyronModel.h"', False),
    # The entity floor's ranks: settings, then topology, then components.
    ("settings/Style.cpp", '#include "topology/Face.h"', True),
    ("settings/Style.cpp", '#include "components/Group.h"', True),
    ("topology/Edge.cpp", '#include "components/Group.h"', True),
    ("topology/Edge.cpp", '#include "../components/Group.h"', True),
    ("topology/Edge.cpp", '#include "settings/Style.h"', False),
    ("components/Group.cpp", '#include "topology/Face.h"', False),
    ("components/Group.cpp", '#include "settings/Style.h"', False),
    ("model/ZephyronModel.h", '#include "components/Group.h"', False),
    ("topology/Edge.h", "class CGroup;", True),
    ("settings/Style.h", "class CFace;", True),
    ("components/Group.cpp", "class CFace;", False),
    # Ranks inside a layer.
    ("tools/Tool.h", '#include "viewer/ViewerApp.h"', True),
    ("scenegraph/Scene.h", '#include "view/ZphView.h"', True),
    ("scenegraph/engine/Attrs.cpp", '#include "scenegraph/Scene.h"', True),
    ("scenegraph/engine/Attrs.cpp", '#include "scenegraph/ext/Keys.h"', True),
    ("scenegraph/ext/Shaders.cpp", '#include "scenegraph/Scene.h"', True),
    ("ui/Dialog.cpp", '#include "viewer/ViewerApp.h"', True),
    ("viewer/ViewerApp.cpp", '#include "ui/Dialog.h"', False),
    ("ui/controls/Button.cpp", '#include "ui/Dialog.h"', True),
    ("ui/controls/Button.cpp", '#include "viewer/ViewerApp.h"', True),
    ("ui/Dialog.cpp", '#include "ui/controls/Button.h"', False),
    ("viewer/PageTabs.cpp", '#include "ui/controls/Button.h"', False),
    # Relative paths, resolved against the including file's folder.
    ("database/Layer.cpp", '#include "../model/ZephyronModel.h"', True),
    ("database/Layer.cpp", '#include "../tests/support/ModelWriter.h"', True),
    ("scenegraph/engine/Attrs.cpp", '#include "../Scene.h"', True),
    ("scenegraph/ext/Shaders.cpp", '#include "../engine/Core.h"', False),
    ("ui/controls/Button.cpp", '#include "../Dialog.h"', True),
    ("view/Clipping.cpp", '#include "ItemBuffer.h"', False),
    # Tables included as text.
    ("settings/OptionsTable.inc", '#include "view/ZphView.h"', True),
    ("settings/OptionsTable.inc", "#include <wx/string.h>", True),
    ("settings/OptionsTable.inc", '#include "database/Entity.h"', False),
    # Forward declarations of higher classes.
    ("database/Layer.h", "class CItemBuffer;", True),
    ("settings/Style.h", "struct CCommand;", True),
    ("scenegraph/engine/Image.h", "class Scene;", False),
    ("database/IModelView.h", "class CItemBuffer;", False),  # on the allow-list
    ("view/ZphView.h", "class CItemBuffer;", False),
    ("database/Layer.h", "class CNotDefinedHere;", False),
    ("database/Layer.h", "friend class CItemBuffer;", False),
    # An allow-list entry whose file no longer declares the class.
    ("tools/MenuHook.h", "class CCommandTarget;", True),
    ("tools/MenuHook.h", "class CCommand;", False),
    # System headers.
    ("database/Entity.h", "#include <wx/string.h>", True),
    ("tools/CameraTool.cpp", "#include <wx/event.h>", True),
    ("view/MemoryGLContext.cpp", "#include <EGL/egl.h>", True),
    ("viewer/GLBaseView.cpp", "#include <GL/glx.h>", True),
    ("view/Clipping.cpp", "#include <X11/Xlib.h>", True),
    ("geometry/Plane.cpp", "#include <GL/gl.h>", True),
    ("support/Colors.cpp", "#include <GL/glu.h>", True),
    ("image/Dib.cpp", "#include <GL/gl.h>", True),
    ("model/ZephyronModel.h", "#include <GL/gl.h>", True),
    ("scenegraph/engine/AttrsGL.cpp", "#include <wx/glcanvas.h>", True),
]

# A finding: the file, its line and what is wrong.
FINDING = re.compile(r"^[\w/.]+:\d+: ")

# Include groups: (planted files and their lines, the folders of the group --groups must list,
# or None when it must list none). A header and its source file are one unit, so a cycle may
# close through either.
GROUP_CASES = [
    ({}, None),
    # Two folders, each unit including the other's header.
    ({"topology/Face.h": ['#include "components/Group.h"'],
      "components/Group.h": ['#include "topology/Face.h"']}, ["components", "topology"]),
    # The cycle closes through the source files: Face.cpp includes Group.h, Group.cpp Face.h.
    ({"topology/Face.h": [], "topology/Face.cpp": ['#include "components/Group.h"'],
      "components/Group.h": [], "components/Group.cpp": ['#include "topology/Face.h"']},
     ["components", "topology"]),
    # Through a third unit of the same folder, and a relative include.
    ({"settings/Style.h": ['#include "../topology/Face.h"'],
      "topology/Face.h": ['#include "Edge.h"'],
      "topology/Edge.h": ['#include "settings/Style.h"']}, ["settings", "topology"]),
    # One way only, and a cycle inside one folder: no group spans two folders.
    ({"topology/Face.cpp": ['#include "settings/Style.h"'], "settings/Style.h": []}, None),
    ({"topology/Face.h": ['#include "topology/Edge.h"'],
      "topology/Edge.h": ['#include "topology/Face.h"']}, None),
    # A table included as text is a unit without includes of its own.
    ({"settings/Options.cpp": ['#include "OptionsTable.inc"'], "settings/OptionsTable.inc": []},
     None),
    # An include of a file the tree does not hold makes no edge.
    ({"topology/Face.h": ['#include "components/Missing.h"'],
      "components/Group.h": ['#include "topology/Face.h"']}, None),
]


def write(root, relative, lines):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("".join(f"{line}\n" for line in lines))


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for planted, line, fails in CASES:
            with self.subTest(planted=planted, line=line), \
                    tempfile.TemporaryDirectory() as directory:
                root = pathlib.Path(directory)
                for relative, lines in CLEAN_TREE.items():
                    write(root, relative, lines)
                if planted:
                    write(root, planted, [line])
                result = subprocess.run([sys.executable, str(CHECK), str(root)],
                                        capture_output=True, text=True)
                if fails:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    found = [out for out in result.stdout.splitlines() if FINDING.match(out)]
                    self.assertEqual(len(found), 1, result.stdout)
                    self.assertTrue(found[0].startswith(f"{planted}:"), result.stdout)
                else:
                    self.assertEqual(result.returncode, 0, result.stdout)

    def test_groups(self):
        for planted, folders in GROUP_CASES:
            with self.subTest(planted=planted), tempfile.TemporaryDirectory() as directory:
                root = pathlib.Path(directory)
                for relative, lines in CLEAN_TREE.items():
                    write(root, relative, lines)
                for relative, lines in planted.items():
                    write(root, relative, lines)
                result = subprocess.run([sys.executable, str(CHECK), "--groups", str(root)],
                                        capture_output=True, text=True)
                if folders is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout)
                heads = [out for out in result.stdout.splitlines() if "include each other" in out]
                self.assertEqual(len(heads), 1, result.stdout)
                listed = re.findall(r"([\w/]+)/(?:,| include)", heads[0])
                self.assertEqual(sorted(listed), folders, result.stdout)
                # Every planted unit of the cycle is listed under its folder.
                for relative in planted:
                    folder, name = relative.split("/", 1)
                    unit = name.rsplit(".", 1)[0]
                    self.assertRegex(result.stdout, rf"(?m)^  {folder}/: (.* )?{unit}( |$)")

    def test_root_without_source_folders_fails(self):
        with tempfile.TemporaryDirectory() as directory:
            result = subprocess.run([sys.executable, str(CHECK), directory],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 2, result.stdout)


if __name__ == "__main__":
    unittest.main()
