/* What Windows itself reads from a file's resources, for
 * windows_msi_test.sh: the version block's file version and original name,
 * and the manifest's text when the file has one.
 *   windows_file_facts.exe <file>
 * prints "version a.b.c.d", "original <name>" and "manifest <text>" lines;
 * a missing part prints nothing for it. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void print_version(const char* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return;
    void* block = malloc(size);
    if (block && GetFileVersionInfoA(path, 0, size, block)) {
        VS_FIXEDFILEINFO* fixed = NULL;
        UINT length = 0;
        if (VerQueryValueA(block, "\\", (void**)&fixed, &length) && fixed && length >= sizeof *fixed)
            printf("version %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
                   (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
                   (unsigned)LOWORD(fixed->dwFileVersionLS));
        char* name = NULL;
        if (VerQueryValueA(block, "\\StringFileInfo\\040904b0\\OriginalFilename", (void**)&name, &length) && name)
            printf("original %s\n", name);
    }
    free(block);
}

static void print_manifest(const char* path) {
    HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
    const char* text = loaded ? (const char*)LockResource(loaded) : NULL;
    if (text) {
        fputs("manifest ", stdout);
        const DWORD size = SizeofResource(module, found);
        for (DWORD i = 0; i < size; ++i)
            if (text[i] != '\r' && text[i] != '\n') putchar(text[i]);
        putchar('\n');
    }
    FreeLibrary(module);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: windows_file_facts.exe <file>\n", stderr);
        return 2;
    }
    print_version(argv[1]);
    print_manifest(argv[1]);
    return 0;
}
