/*
 * libtrevolan.so: the DANFE of an NF-e from any program, through five C functions.
 *
 * Each action takes two zero-terminated UTF-16 texts:
 *   parametros  the print-parameter text, lines of name=value separated by CR LF
 *               (SalvarComo, ImprimirVolume, VersaoManual, ModeloRetrato, ModeloPaisagem,
 *               LogotipoEmitente, QtdeCopias, Impressora, ...); ImprimirVolume must be present;
 *   xml         the NF-e XML text (nfeProc or a signed NFe).
 * The parameter text comes first. A null pointer counts as an empty text.
 *
 * Ownership: the library copies both texts before it uses them and never writes to or frees the
 * caller's memory; the caller may release them as soon as the call returns.
 *
 * Result: 0 on success, non-zero on failure. No exception or signal leaves the library. After a
 * failure, UltimaMensagemErro() gives the failure's message; after a success it gives an empty
 * text. The text belongs to the library and stays valid on the calling thread until that thread
 * calls the library again.
 *
 * Threads: one action runs at a time in the process; calls from other threads wait for it.
 * Visualizar, Editar and the print dialog open windows: they need a display and the program's
 * main thread, and fail with a message otherwise. Exportar, and Imprimir with a named printer,
 * need neither.
 *
 * Relative paths in the parameters (templates, logo, PDF file) are taken from the folder of the
 * program that loaded the library, which also receives the exception log "nfe_exception.log".
 */
#ifndef TREVOLAN_H
#define TREVOLAN_H

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define TREVOLAN_EXPORT __attribute__((visibility("default")))

/* Writes the DANFE as a PDF file to SalvarComo, then waits one second while window events are
   processed (also after a failure). Without SalvarComo the folder is asked for when a display is
   there; the file is then named after the note's access key. */
TREVOLAN_EXPORT int Exportar(const char16_t* parametros, const char16_t* xml);

/* Shows the DANFE in the preview window (QtdeCopias copies for its print button). */
TREVOLAN_EXPORT int Visualizar(const char16_t* parametros, const char16_t* xml);

/* Opens the report designer on the DANFE template, with the note's data bound. */
TREVOLAN_EXPORT int Editar(const char16_t* parametros, const char16_t* xml);

/* Prints QtdeCopias copies on Impressora, or as the template says (its printer, its print
   dialog) when no printer is named. */
TREVOLAN_EXPORT int Imprimir(const char16_t* parametros, const char16_t* xml);

/* The message of the calling thread's last failure, or an empty text; never null. */
TREVOLAN_EXPORT const char16_t* UltimaMensagemErro(void);

/* The types of the entry points, for callers that look them up with dlsym. */
typedef int (*TrevolanAcao)(const char16_t* parametros, const char16_t* xml);
typedef const char16_t* (*TrevolanUltimaMensagemErro)(void);

#ifdef __cplusplus
}
#endif

#endif /* TREVOLAN_H */
