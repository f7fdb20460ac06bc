// Export control for the names of the shared object.
#ifndef TARVOHWDB_EXPORT_H
#define TARVOHWDB_EXPORT_H

#if defined(_WIN32)
#if defined(TARVOHWDB_BUILDING)
#define TARVOHWDB_API __declspec(dllexport)
#else
#define TARVOHWDB_API __declspec(dllimport)
#endif
#else
#define TARVOHWDB_API __attribute__((visibility("default")))
#endif

#endif
