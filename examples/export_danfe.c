/*
 * Exports the DANFE of an NF-e XML file to a PDF file through libtrevolan.so, loaded with dlopen
 * from the folder of this program.
 *
 *   export_danfe NOTA.xml SAIDA.pdf [Chave=Valor ...]
 *
 * The extra arguments are print-parameter lines placed before the defaults, so they win over
 * them (the first line of a key counts). The output name is the first line of all, so the file
 * written is always the one named; an extra argument that names SalvarComo, or that holds a line
 * break, is refused. The defaults take the manual 4.0 templates of the program's folder
 * (relative paths in the parameters are taken from there by the library) and mark notes of the
 * test environment "SEM VALOR FISCAL".
 */
#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <uchar.h>
#include <unistd.h>

#include "danfelib/trevolan.h"

static const char* const default_parameters[] = {
    "ImprimirVolume=1",
    "VersaoManual=4.0",
    "FraseHomologacao=SEM VALOR FISCAL",
    "ModeloRetrato=Templates/vm40/Danfe/Retrato.rtm",
    "ModeloPaisagem=Templates/vm40/Danfe/Paisagem.rtm",
};

/* A growing text of UTF-8 bytes. */
struct text {
    char* bytes;
    size_t length;
};

static int append(struct text* text, const char* bytes, size_t length) {
    char* grown = realloc(text->bytes, text->length + length + 1);
    if (grown == NULL) return 0;
    memcpy(grown + text->length, bytes, length);
    text->bytes = grown;
    text->length += length;
    text->bytes[text->length] = '\0';
    return 1;
}

static int append_line(struct text* text, const char* line) {
    if (text->length > 0 && !append(text, "\r\n", 2)) return 0;
    return append(text, line, strlen(line));
}

/* The code point the UTF-8 bytes start with, and in *size how many bytes it takes; -1 (with
   *size 1) when they start with no valid UTF-8: shortest forms only, no surrogates, nothing
   past U+10FFFF. */
static long next_code_point(const char* bytes, size_t length, size_t* size) {
    const unsigned char lead = (unsigned char)bytes[0];
    *size = lead < 0x80   ? 1
            : lead < 0xC2 ? 0
            : lead < 0xE0 ? 2
            : lead < 0xF0 ? 3
            : lead < 0xF5 ? 4
                          : 0;
    if (*size == 1) return lead;
    if (*size == 0 || *size > length) {
        *size = 1;
        return -1;
    }
    unsigned long value = lead & (0x7F >> *size);
    for (size_t k = 1; k < *size; ++k) {
        const unsigned char next = (unsigned char)bytes[k];
        if ((next & 0xC0) != 0x80) {
            *size = 1;
            return -1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[*size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *size = 1;
        return -1;
    }
    return (long)value;
}

/* UTF-8 to zero-terminated UTF-16; a malformed byte becomes U+FFFD. The caller frees the result. */
static char16_t* to_utf16(const char* bytes, size_t length) {
    char16_t* out = malloc((length + 1) * sizeof(char16_t));
    size_t count = 0;
    if (out == NULL) return NULL;
    for (size_t i = 0; i < length;) {
        size_t size = 1;
        const long decoded = next_code_point(bytes + i, length - i, &size);
        unsigned long code = decoded < 0 ? 0xFFFD : (unsigned long)decoded;
        if (code >= 0x10000) {
            code -= 0x10000;
            out[count++] = (char16_t)(0xD800 + (code >> 10));
            out[count++] = (char16_t)(0xDC00 + (code & 0x3FF));
        } else {
            out[count++] = (char16_t)code;
        }
        i += size;
    }
    out[count] = 0;
    return out;
}

/* UTF-16 to UTF-8 for printing; the caller frees the result. */
static char* to_utf8(const char16_t* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    char* out = malloc(length * 3 + 1);
    size_t count = 0;
    if (out == NULL) return NULL;
    for (size_t i = 0; i < length; ++i) {
        unsigned long code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out[count++] = (char)code;
        } else if (code < 0x800) {
            out[count++] = (char)(0xC0 | (code >> 6));
            out[count++] = (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out[count++] = (char)(0xE0 | (code >> 12));
            out[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            out[count++] = (char)(0x80 | (code & 0x3F));
        } else {
            out[count++] = (char)(0xF0 | (code >> 18));
            out[count++] = (char)(0x80 | ((code >> 12) & 0x3F));
            out[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            out[count++] = (char)(0x80 | (code & 0x3F));
        }
    }
    out[count] = '\0';
    return out;
}

/* The note as the library reads files: opened without waiting on a FIFO, only a regular file,
   and no more than a note can hold, so neither a device nor a huge file takes the memory. */
static int read_file(const char* path, struct text* text) {
    static const size_t max_bytes = (size_t)64 * 1024 * 1024;
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    if (file < 0) return 0;
    int ok = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && (size_t)info.st_size <= max_bytes;
    char buffer[65536];
    ssize_t count;
    while (ok && (count = read(file, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        ok = count > 0 && text->length + (size_t)count <= max_bytes &&
             append(text, buffer, (size_t)count);
    }
    close(file);
    return ok;
}

/* The output file as an absolute path: the library takes relative paths from its host's
   folder, while a user means the current one. */
static int absolute_path(const char* path, struct text* out) {
    char folder[PATH_MAX];
    if (path[0] != '/') {
        if (getcwd(folder, sizeof folder) == NULL) return 0;
        if (!append(out, folder, strlen(folder)) || !append(out, "/", 1)) return 0;
    }
    return append(out, path, strlen(path));
}

/* Whether the zero-terminated text is valid UTF-8 throughout. */
static int is_utf8(const char* text) {
    const size_t length = strlen(text);
    size_t size = 1;
    for (size_t i = 0; i < length; i += size)
        if (next_code_point(text + i, length - i, &size) < 0) return 0;
    return 1;
}

/* The library splits the parameter text at CR and LF: a line break in the output name would end
   the SalvarComo line and turn the rest of the name into a parameter of its own. Bytes that are
   not UTF-8 would reach the library as U+FFFD, so another file would be written than the one
   named. Either is refused, the name shown with its line breaks as spaces. */
static int refuse_invalid_name(const char* name) {
    if (strpbrk(name, "\r\n") == NULL && is_utf8(name)) return 0;
    fputs("Nome de arquivo inválido: ", stderr);
    for (const char* at = name; *at != '\0'; ++at)
        fputc(*at == '\r' || *at == '\n' ? ' ' : *at, stderr);
    fputc('\n', stderr);
    return 1;
}

/* The library finds a key by the first line whose name matches it without regard to case: an
   extra SalvarComo would name another file than the one printed (the example's own line comes
   first, so it would be ignored), and a line break would make one argument several lines. Both
   are refused; names are compared with their surrounding blanks left out. */
static int refuse_invalid_parameter(const char* parameter) {
    static const char key[] = "SalvarComo";
    const char* name = parameter;
    while (*name == ' ' || *name == '\t') ++name;
    const char* end = strchr(name, '=');
    while (end != NULL && end > name && (end[-1] == ' ' || end[-1] == '\t')) --end;
    int names_output = end != NULL && (size_t)(end - name) == sizeof key - 1;
    for (size_t i = 0; names_output && i < sizeof key - 1; ++i)
        names_output = tolower((unsigned char)name[i]) == tolower((unsigned char)key[i]);
    const int has_line_break = strpbrk(parameter, "\r\n") != NULL;
    if (!names_output && !has_line_break) return 0;
    fputs(names_output ? "O arquivo de saída é o segundo argumento: " : "Parâmetro inválido: ",
          stderr);
    for (const char* at = parameter; *at != '\0'; ++at)
        fputc(*at == '\r' || *at == '\n' ? ' ' : *at, stderr);
    fputc('\n', stderr);
    return 1;
}

/* libtrevolan.so in the folder of this program. */
static void* load_library(void) {
    char path[PATH_MAX];
    const char name[] = "libtrevolan.so";
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return NULL;
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == NULL || (size_t)(slash + 1 - path) + sizeof name > sizeof path) return NULL;
    memcpy(slash + 1, name, sizeof name);
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "uso: %s NOTA.xml SAIDA.pdf [Chave=Valor ...]\n", argv[0]);
        return 2;
    }
    if (refuse_invalid_name(argv[2])) return 2;
    for (int i = 3; i < argc; ++i)
        if (refuse_invalid_parameter(argv[i])) return 2;
    struct text xml = {NULL, 0};
    struct text parameters = {NULL, 0};
    struct text output = {NULL, 0};
    int status = 1;
    if (!read_file(argv[1], &xml)) {
        fprintf(stderr, "Não foi possível ler %s.\n", argv[1]);
        return 1;
    }
    int ok = absolute_path(argv[2], &output);
    /* The current folder's name becomes part of the output name too. */
    if (ok && refuse_invalid_name(output.bytes)) {
        free(xml.bytes);
        free(output.bytes);
        return 2;
    }
    ok = ok && append_line(&parameters, "SalvarComo=") &&
         append(&parameters, output.bytes, output.length);
    for (int i = 3; ok && i < argc; ++i) ok = append_line(&parameters, argv[i]);
    for (size_t i = 0; ok && i < sizeof default_parameters / sizeof *default_parameters; ++i) {
        ok = append_line(&parameters, default_parameters[i]);
    }

    void* library = ok ? load_library() : NULL;
    TrevolanAcao exportar = NULL;
    TrevolanUltimaMensagemErro mensagem = NULL;
    if (library != NULL) {
        /* POSIX guarantees that the pointers dlsym gives convert to function pointers. */
        exportar = (TrevolanAcao)dlsym(library, "Exportar");
        mensagem = (TrevolanUltimaMensagemErro)dlsym(library, "UltimaMensagemErro");
    }
    if (exportar == NULL || mensagem == NULL) {
        fprintf(stderr, "Não foi possível carregar libtrevolan.so: %s\n",
                library == NULL ? dlerror() : "entradas ausentes");
    } else {
        /* A text of the file that starts with a UTF-8 byte-order mark is passed without it. */
        const size_t skip = xml.length >= 3 && memcmp(xml.bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        char16_t* xml16 = to_utf16(xml.bytes + skip, xml.length - skip);
        char16_t* parameters16 = to_utf16(parameters.bytes, parameters.length);
        if (xml16 != NULL && parameters16 != NULL) {
            if (exportar(parameters16, xml16) == 0) {
                printf("DANFE gravado em %s\n", output.bytes);
                status = 0;
            } else {
                char* message = to_utf8(mensagem());
                fprintf(stderr, "Falha ao exportar o DANFE: %s\n", message ? message : "");
                free(message);
            }
        }
        free(xml16);
        free(parameters16);
    }
    free(xml.bytes);
    free(parameters.bytes);
    free(output.bytes);
    return status;
}
