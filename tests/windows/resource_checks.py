"""Reads the Windows executable back from the file: machine, subsystem, imported DLLs, the
version block, the icon group and its images, the manifest, and the bundle-type marker."""
from __future__ import annotations

import re
import struct
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pefile

from wine import Failure, check, check_equal
from png_reader import decode_png  # tests/e2e, on the path through wine

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_US = 1033
# What every Windows 10 has: the program may import from nothing else.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "shlwapi.dll", "ole32.dll", "comctl32.dll",
               "bcrypt.dll", "advapi32.dll", "msvcrt.dll"}
ICON_FILES = ["32x32.png", "16x16.png", "24x24.png", "48x48.png", "64x64.png", "256x256.png"]
ICON_SIZES = [32, 16, 24, 48, 64, 256]
VERSION_STRINGS = [("CompanyName", "orlith"), ("FileDescription", "Orlith"), ("FileVersion", "1.0.0"),
                   ("ProductName", "Orlith"), ("ProductVersion", "1.0.0")]
MARKER = b"__SHELL_BUNDLE_TYPE_VAR_UNK"
MANIFEST_IDENTITY = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                     "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}


def resources(pe) -> dict:
    """{type: {id: [(language, bytes)]}}"""
    table = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = language.data.struct
                blob = pe.get_data(data.OffsetToData, data.Size)
                table.setdefault(kind.id, {}).setdefault(entry.id, []).append((language.id, blob))
    return table


def embedded_icon_pixels(generated: Path) -> bytes:
    text = generated.read_text()
    body = text[text.index("= {") + 3:text.rindex("}")]
    return bytes(int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]{2}", body))


def check_version(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    check_equal((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0), "file version 1.0.0.0")
    check_equal((fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0), "product version 1.0.0.0")
    check_equal((fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype),
                (0x3F, 0, 0x40004, 1, 0), "flags mask, flags, OS, type, subtype")
    check_equal((fixed.FileDateMS, fixed.FileDateLS), (0, 0), "file date")
    string_tables, translations = [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            string_tables = info.StringTable
        elif info.Key == b"VarFileInfo":
            translations = [var.entry for var in info.Var]
    check_equal(len(string_tables), 1, "string tables")
    table = string_tables[0]
    check_equal(table.LangID.decode().lower(), "000004b0", "the string table's key")
    check_equal([(k.decode(), v.decode()) for k, v in table.entries.items()], VERSION_STRINGS,
                "the version strings, in order")
    check_equal(translations, [{b"Translation": "0x0000 0x04b0"}], "the translation list")


def check_icons(table, icons_dir: Path, generated: Path):
    groups = table.get(RT_GROUP_ICON, {})
    check_equal(list(groups), [32512], "icon groups")
    (language, group), = groups[32512]
    check_equal(language, EN_US, "the icon group's language")
    reserved, kind, count = struct.unpack("<HHH", group[:6])
    check_equal((reserved, kind, count), (0, 1, 6), "the icon group's header")
    images = dict((key, entries) for key, entries in table.get(RT_ICON, {}).items())
    check_equal(sorted(images), [1, 2, 3, 4, 5, 6], "icon image ids")
    for index in range(count):
        width, height, colours, _, planes, bits, size, image_id = struct.unpack(
            "<BBBBHHIH", group[6 + 14 * index:20 + 14 * index])
        expected = ICON_SIZES[index]
        what = f"icon entry {index + 1}"
        check_equal((width, height), (expected % 256, expected % 256), what + " size (256 is written as 0)")
        check_equal((colours, planes, bits, image_id), (0, 1, 32, index + 1), what + " colours, planes, bits, id")
        (image_language, image), = images[image_id]
        check_equal(image_language, EN_US, what + " language")
        check_equal(size, len(image), what + " byte count")
        check(image == (icons_dir / "icons" / ICON_FILES[index]).read_bytes(), what + " is not its PNG file")
        png_width, png_height, depth, colour, interlace, pixels = decode_png(image)
        check_equal((png_width, png_height, depth, colour, interlace), (expected, expected, 8, 6, 0),
                    what + " PNG header")
        check(all(pixels[i] == 255 for i in range(3, len(pixels), 4)), what + " has a pixel that is not opaque")
        if expected == 32:
            check(pixels == embedded_icon_pixels(generated), "the 32 px image differs from the default window icon")


def check_manifest(table):
    manifests = table.get(RT_MANIFEST, {})
    check_equal(list(manifests), [1], "manifests")
    (language, text), = manifests[1]
    check_equal(language, EN_US, "the manifest's language")
    namespace = "{urn:schemas-microsoft-com:asm.v1}"
    root = ElementTree.fromstring(text)
    check_equal(root.tag, namespace + "assembly", "the manifest's root")
    check_equal([child.tag for child in root], [namespace + "dependency"], "what the manifest holds")
    identities = root.findall(f"{namespace}dependency/{namespace}dependentAssembly/{namespace}assemblyIdentity")
    check_equal(len(identities), 1, "dependencies")
    check_equal(identities[0].attrib, MANIFEST_IDENTITY, "the common-controls dependency")


def check_marker(pe, data: bytes):
    check_equal(data.count(MARKER), 1, "bundle-type marker occurrences")
    offset = data.index(MARKER)
    section = next(s for s in pe.sections
                   if s.PointerToRawData <= offset < s.PointerToRawData + s.SizeOfRawData)
    readable, writable = 0x40000000, 0x80000000
    check(section.Characteristics & readable and not section.Characteristics & writable,
          f"the marker is in {section.Name!r}, which is not read-only data")


def check_resources(exe: Path, resources_dir: Path, generated_icon: Path):
    data = exe.read_bytes()
    pe = pefile.PE(data=data)
    check_equal(pe.FILE_HEADER.Machine, 0x8664, "machine (x86-64)")
    check_equal(pe.OPTIONAL_HEADER.Subsystem, 2, "subsystem (Windows GUI)")
    imports = {entry.dll.decode().lower(): {i.name for i in entry.imports} for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check(set(imports) <= SYSTEM_DLLS, f"imports DLLs Windows does not ship: {sorted(set(imports) - SYSTEM_DLLS)}")
    check(b"TaskDialogIndirect" in imports.get("comctl32.dll", set()), "TaskDialogIndirect is not imported directly")
    table = resources(pe)
    check_equal(sorted(table), [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST], "resource types")
    for kind, entries in table.items():
        for entry_id, languages in entries.items():
            check_equal([language for language, _ in languages], [EN_US], f"languages of resource {kind}/{entry_id}")
    check_equal(list(table[RT_VERSION]), [1], "version block ids")
    check_version(pe)
    check_icons(table, resources_dir, generated_icon)
    check_manifest(table)
    check_marker(pe, data)


if __name__ == "__main__":
    import sys
    try:
        check_resources(Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]))
    except Failure as failure:
        sys.exit(f"FAILED: {failure}")
    print("resources read back as expected")
