#!/usr/bin/env python3
"""Checks that every include of the source folders keeps to the layers (ARCHITECTURE.md).

Folder headers: a source file may include headers of its own rank and of lower ones; an
include of a higher rank's header, or of the tests, fails. Layers are split into ranks
where the tree keeps a direction inside them: the model layer into floors (the model
database, the settings, the topology, the components, the model object), the drawing layer
into the scene-graph engine, its extension, the renderer and the view, and the top layer
into the tools, the controls, the dialogs and panels, and the shell. A quoted include is
resolved first against the including file's folder (as the compiler does), so
"../model/ZephyronModel.h" counts as an include of model/.

Forward declarations: a lower rank that declares a class defined only in a higher one
reaches upward without an include. Each such declaration fails unless FORWARD_ALLOWED
names it with its reason; an entry whose file no longer declares the class fails too, so
the list only shrinks.

System headers: wxWidgets, EGL, GLX and Xlib stay in the platform layer (wxWidgets also in
the controls, the dialogs and the shell, which make the windows), and GL stays in the folders
that draw. So nothing below the controls needs a window system, and only the platform layer
knows how contexts are made.

Include knots: with --groups, lists instead the strongly connected groups of the unit-level
include graph (a header and its source file are one unit; each quoted include resolved to
the file it names) whose units lie in more than one folder: folders that need each other
both ways. It exits 1 while any group spans two folders, 0 when none does.

Usage: scripts/check_layers.py [--groups] [SOURCE_ROOT]  (default: this checkout). Any tree
holding some of the folders below will do, so the check can be tried on a small tree of its
own.
"""

import collections
import os
import pathlib
import posixpath
import re
import sys

# Rank of each source folder, lowest first: (layer, rank inside the layer, the name messages
# give it). A subfolder listed here is ranked apart from its parent. Folders at one rank
# would include each other freely; today each has a rank of its own. The entity floor of the
# model is three ranks: the settings, which the geometry draws by; the topology; the
# components, which hold the geometry.
LAYERS = {
    "platform": (1, 0, "platform layer"),
    "geometry": (2, 0, "geometry layer"),
    "support": (3, 0, "support layer"),
    "image": (4, 0, "image layer"),
    "database": (5, 0, "model database floor"),
    "settings": (5, 1, "settings floor"),
    "topology": (5, 2, "topology floor"),
    "components": (5, 3, "components floor"),
    "model": (5, 4, "model object floor"),
    "scenegraph/engine": (6, 0, "scene-graph engine"),
    "scenegraph/ext": (6, 1, "scene-graph extension"),
    "scenegraph": (6, 2, "scene-graph renderer"),
    "view": (6, 3, "model view"),
    "tools": (7, 0, "interaction layer"),
    "ui/controls": (7, 1, "custom controls"),
    "ui": (7, 2, "dialogs and panels"),
    "viewer": (7, 3, "shell"),
}
# Longest first, so a file goes to the most specific folder that holds it.
FOLDERS = sorted(LAYERS, key=len, reverse=True)

# Declarations of higher classes that lower ranks keep, and why. Each entry names the file,
# the class and the reason. Most are the database's interfaces, which hand these out as
# pointers that only the classes above dereference; a new one is a step upward to avoid.
FORWARD_ALLOWED = {
    ("database/IModelView.h", "CZephyronModel"):
        "the view interface hands out the model it draws (PrepareFrame, GetModel, SetModel)",
    ("database/IModelView.h", "CCamera"):
        "entities set the view's camera (SetCamera) without the settings floor",
    ("database/IModelView.h", "CComponentInstance"):
        "components push themselves as the instance being drawn (PushInstance)",
    ("database/IModelView.h", "IGLTextCache"):
        "texts draw through a cache of the settings floor (DrawText3D)",
    ("database/IModelView.h", "CItemBuffer"):
        "pick drawing reaches the view's item buffer (GetItemBuffer)",
    ("database/IModelView.h", "CViewDefinition"):
        "entities read the view's definition (GetViewDefinition)",
    ("database/IModelView.h", "CZpFont"):
        "texts and dimensions draw with a font of the components (DrawText3D, GetTextFont)",
    ("database/IModelView.h", "CZphStyle"):
        "entities read the active style (GetActiveStyle)",
    ("database/IModelView.h", "NPREdgeSettings"):
        "edges read the view's stroke settings (GetStrokeEdgeSettings)",
    ("database/IZphView.h", "IAnimation"):
        "the view interface starts and reads animations (SetAnimation, GetAnimation)",
    ("database/DrawingElement.h", "CShadowVolumeBuilder"):
        "every element adds its shadow volume to the entity floor's builder",
    ("database/DrawingElement.h", "IEntityExportVisitor"):
        "every element accepts the entity floor's export visitor",
    ("database/IDrawingBase.h", "CSectionPlane"):
        "the drawing base clips by section planes of the entity floor",
    ("database/IDrawingBase.h", "CSectionPlaneStack"):
        "the drawing base hands out its stack of section planes",
    ("database/IObjectFactory.h", "CEnumOpeningLoop"):
        "the factory makes the entity floor's opening enumerator for faces",
    ("database/IComponent.h", "CAverageNormalCache"):
        "faces draw with the averaged normals their component keeps (GetAverageNormalCache)",
    ("topology/EntityExportVisitor.h", "CText"):
        "a text hands itself whole to the export visitor (VisitText)",
    ("topology/EntityExportVisitor.h", "CDimension"):
        "a dimension hands itself whole to the export visitor (VisitDimension)",
    ("topology/EntityExportVisitor.h", "CComponentDefinition"):
        "a definition hands itself whole to the export visitor (VisitDefinition)",
    ("settings/ZephyronPage.h", "IAnimation"):
        "a page makes the view's transition animation to itself",
    ("settings/SceneModel.h", "IAnimation"):
        "a scene makes the view's scene transition animation",
    ("view/ZphView.h", "CToolManager"):
        "the application view hands out the tool manager it owns; the model view has none",
    ("tools/MenuHook.h", "CCommand"):
        "context-menu items run the shell's commands, handed through the menu hook",
}

# Folders no source file may include at all.
OFF_LIMITS = ("tests", "bench", "fuzz")

# System header families and the only folders that may include them, first match wins.
# tools/ is not in the wxWidgets set: the tools reach the application through the hooks
# they define. The model database draws (component axes, textures); the model object and
# its reader do not, nor do geometry/, support/ and image/. The dialogs draw nothing, but the
# graphics-card page's details read the current context's names.
DRAWING = ("platform", "database", "topology", "components", "settings",
           "view", "scenegraph", "tools", "ui", "viewer")
SYSTEM_HEADERS = (
    # (family, pattern on the header path, allowed folders)
    ("wxWidgets", re.compile(r"wx/"), ("platform", "viewer", "ui")),
    ("EGL", re.compile(r"EGL/"), ("platform",)),
    ("GLX or Xlib", re.compile(r"GL/glx|X11/"), ("platform",)),
    ("GL", re.compile(r"GL/"), DRAWING),
)

# Tables included as text (.inc) are read like headers: their includes land in every file that
# includes them.
SOURCE_SUFFIXES = {".h", ".hpp", ".inl", ".inc", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# A class or struct named and ended at once, outside a friend declaration.
FORWARD = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(\w+)\s*;", re.M)
# A class or struct defined: its name followed by a base list or its body.
DEFINITION = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:[A-Z_]+_API\s+)?"
                        r"(\w+)\s*(?:final\s*)?(?::(?!:)|\{|$)", re.M)


def folder_of(relative):
    """The ranked folder holding `relative` (a path from the root), or None."""
    for folder in FOLDERS:
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def describe(folder):
    layer, rank, name = LAYERS[folder]
    return f"{folder}/ ({name}, rank {layer}.{rank})"


def above(target, folder):
    return LAYERS[target][:2] > LAYERS[folder][:2]


def system_family(header):
    for family, pattern, allowed in SYSTEM_HEADERS:
        if pattern.match(header):
            return family, allowed
    return None, ()


def resolve(root, relative, header):
    """The path from the root that a quoted include of `header` in `relative` names.

    The compiler looks beside the including file first, so a path that starts with a dot, or
    one found there, is taken from the file's folder; any other from the root."""
    here = posixpath.dirname(relative)
    if header.startswith(".") or (root / here / header).is_file():
        return posixpath.normpath(posixpath.join(here, header))
    return posixpath.normpath(header)


def check_include(folder, header, target_path):
    """Returns what is wrong with `folder` including `header` (`target_path` from the root
    for a quoted include, None for an angled one), or None."""
    top = folder.split("/", 1)[0]
    family, allowed = system_family(header)
    if family and top not in allowed:
        return (f"{top}/ includes {header} ({family}); only "
                + ", ".join(f"{name}/" for name in allowed) + " may")
    path = target_path if target_path is not None else header
    if path.startswith("../"):
        return "source code includes a file outside the source tree"
    if path.split("/", 1)[0] in OFF_LIMITS:
        return f"source code includes {path.split('/', 1)[0]}/"
    target = folder_of(path) if "/" in path else None
    if target and above(target, folder):
        message = f"{describe(folder)} includes {describe(target)}, which is above it"
        if target == "model":
            message += ("; floors below reach the model object through IModelContext or "
                        "database/CurrentModel.h")
        return message
    return None


def source_files(root):
    """(path from the root, ranked folder, text) of every source file, each once."""
    seen = set()
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            if relative in seen:
                continue
            seen.add(relative)
            yield relative, folder_of(relative), path.read_text(encoding="utf-8",
                                                                 errors="replace")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def violations(root):
    files = sorted(source_files(root))
    defined = collections.defaultdict(set)  # class name -> folders defining it
    for relative, folder, text in files:
        for match in DEFINITION.finditer(text):
            defined[match.group(1)].add(folder)
    kept = set()
    for relative, folder, text in files:
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, header = match.group(1) == '"', match.group(2)
            problem = check_include(folder, header,
                                    resolve(root, relative, header) if quoted else None)
            if problem:
                yield f"{relative}:{number}: {line.strip()}: {problem}"
        for match in FORWARD.finditer(text):
            name = match.group(1)
            owners = defined.get(name)
            # A name defined at or below this rank (or nowhere here) is not reaching up.
            if not owners or not all(above(owner, folder) for owner in owners):
                continue
            if (relative, name) in FORWARD_ALLOWED:
                kept.add((relative, name))
                continue
            owner = min(owners, key=lambda owner: LAYERS[owner][:2])
            yield (f"{relative}:{line_of(text, match.start(1))}: {match.group(0).strip()}: "
                   f"{describe(folder)} declares {name}, a class of {describe(owner)}, which "
                   "is above it; pass it through an interface declared here, or add it to "
                   "FORWARD_ALLOWED with the reason")
    present = {relative for relative, _, _ in files}
    for relative, name in sorted(FORWARD_ALLOWED):
        # Known only where the file and the class are both in the tree checked.
        if relative in present and name in defined and (relative, name) not in kept:
            yield (f"{relative}:1: class {name};: FORWARD_ALLOWED lists it, but the file no "
                   "longer declares it as a higher class; take the entry out")


def unit_of(relative):
    """The unit a file belongs to: its path without the suffix, so a header and its source
    file are one."""
    return posixpath.splitext(relative)[0]


def include_graph(root):
    """unit -> the units its files include, over the quoted includes that name a file of
    the tree; and unit -> its ranked folder."""
    graph = {}
    folders = {}
    for relative, folder, text in source_files(root):
        unit = unit_of(relative)
        folders[unit] = folder
        edges = graph.setdefault(unit, set())
        for line in text.splitlines():
            match = INCLUDE.match(line)
            if not match or match.group(1) != '"':
                continue
            path = resolve(root, relative, match.group(2))
            if folder_of(path) and (root / path).is_file() and unit_of(path) != unit:
                edges.add(unit_of(path))
    return graph, folders


def strong_groups(graph):
    """The strongly connected groups of `graph` with more than one unit (Tarjan's, without
    recursion: a knot can be deeper than Python's stack)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    for start in sorted(graph):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        work = [(start, iter(sorted(graph[start])))]
        while work:
            unit, successors = work[-1]
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph.get(successor, ())))))
                    break
                if successor in on_stack:
                    low[unit] = min(low[unit], index[successor])
            else:
                work.pop()
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[unit])
                if low[unit] == index[unit]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == unit:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))
    return groups


def folder_groups(root):
    """(folders, units) of each include group whose units lie in more than one folder."""
    graph, folders = include_graph(root)
    found = []
    for group in strong_groups(graph):
        spanned = sorted({folders[unit] for unit in group}, key=lambda f: (LAYERS[f], f))
        if len(spanned) > 1:
            found.append((spanned, group))
    return sorted(found)


def print_groups(root):
    found = folder_groups(root)
    for spanned, units in found:
        print(f"{len(units)} units of " + ", ".join(f"{folder}/" for folder in spanned)
              + " include each other:")
        for folder in spanned:
            members = [unit for unit in units if folder_of(unit) == folder]
            print(f"  {folder}/: " + " ".join(unit[len(folder) + 1:] for unit in members))
    if found:
        print(f"{len(found)} include group(s) span more than one folder")
        return 1
    print("no include group spans more than one folder")
    return 0


def main(argv):
    arguments = argv[1:]
    groups = "--groups" in arguments
    arguments = [argument for argument in arguments if argument != "--groups"]
    root = pathlib.Path(arguments[0] if arguments else pathlib.Path(__file__).parent.parent)
    root = root.resolve()
    # A mistyped root would otherwise pass with nothing checked.
    if not any((root / folder).is_dir() for folder in LAYERS):
        print(f"{root} holds none of the source folders: " + ", ".join(LAYERS))
        return 2
    if groups:
        return print_groups(root)
    found = list(violations(root))
    for message in found:
        print(message)
    if found:
        print(f"{len(found)} include(s) or declaration(s) break the layers: see the layers in "
              "ARCHITECTURE.md")
        return 1
    print("every include and declaration keeps to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
