#pragma once
// What the program's own auditing library hands the program. The library runs in a link-map
// namespace of its own (its own C library), which the program cannot reach by name; so the program
// offers a table under a name of its dynamic symbols, and the auditing library fills it in once every
// object of the program's start is loaded, before any of their code runs. Only plain values and C
// functions cross.

#include <stddef.h>

extern "C" {

struct VelmoraLoaderAuditTable {
  int version;      // kVelmoraLoaderAuditVersion once filled in; 0 while no auditing library has
  char file[4096];  // the auditing library's path as the loader loaded it
  // Forgets the paths passed by for the calling thread so far, before a load it is about to ask for.
  void (*forget)(void);
  // Copies the paths passed by for the calling thread since it last forgot them, each with its reason
  // ("/tmp/x/liba.so is not used: the folder /tmp/x is writable by every user"), "; " between them, into
  // out (size bytes, always ended with '\0'); returns the whole text's length.
  size_t (*passedBy)(char* out, size_t size);
};

}  // extern "C"

constexpr int kVelmoraLoaderAuditVersion = 1;
// The table's name among the program's dynamic symbols.
#define VELMORA_LOADER_AUDIT_TABLE "velmora_loader_audit_table"
