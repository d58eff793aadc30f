// The program's file keeps its relative relocations packed (ui/CMakeLists.txt): a few kilobytes the
// loader reads at start in place of a third of a megabyte. The C library loads such a file only when
// it names the library's packed-relocation version, which a reference to that version's marker
// symbol does; the linker of this build does not add it by itself.
extern "C" const char GLIBC_ABI_DT_RELR[];

[[gnu::used, gnu::retain]] static const void* const packed_relocations_version = GLIBC_ABI_DT_RELR;
