/*
 * Turns a laid-out document into PDF through cairo's stream surface. The bytes go either into a
 * string or to a file descriptor, through PdfSink and WritePdfBytes. RenderPdf draws the pages
 * with CairoPlayer, sets the metadata, adds the outline and finishes the surface. The callers then
 * check the sink's error before cairo's status. WriteFile writes into a temporary file beside the
 * target and renames it over the target only after a successful render and fsync, so a failed
 * write leaves any existing file at the path as it was.
 */
#include "report/pdf_device.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "report/cairo_handles.h"
#include "report/cairo_player.h"
#include "report/report_error.h"

namespace trevolan::report {

namespace {

// Where cairo's PDF bytes go: a file descriptor or a string. The first write error is kept.
struct PdfSink {
    // Used only when bytes is null.
    int descriptor = -1;
    // When set, every byte is appended here and descriptor is not used.
    std::string* bytes = nullptr;
    // errno of the failed write, or 0 while no write has failed; WriteFile reports it ahead of
    // cairo's more generic status.
    int error = 0;
};

cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PdfSink*>(closure);
    if (sink->bytes != nullptr) {
        sink->bytes->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }
    // write may accept only part of the buffer, so the loop moves past what was written until all
    // length bytes are out, and retries a call interrupted by a signal.
    while (length > 0) {
        ssize_t written = ::write(sink->descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // errno is kept here because cairo only learns that a write failed, not why.
            sink->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += written;
        length -= static_cast<unsigned int>(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

void SetMetadata(cairo_surface_t* surface, cairo_pdf_metadata_t field, const std::string& value) {
    // An empty value is skipped, so the PDF carries no entry for that field rather than a blank
    // one.
    if (!value.empty()) {
        cairo_pdf_surface_set_metadata(surface, field, value.c_str());
    }
}

// Draws every page, the outline and the metadata, and finishes the PDF into the sink. Returns
// cairo's final status.
cairo_status_t RenderPdf(const Document& document, PdfSink& sink) {
    if (document.PageCount() == 0) {
        throw ReportError("The document has no pages to write.");
    }
    PageSize size = document.Size();
    CairoSurfacePtr surface(
        cairo_pdf_surface_create_for_stream(WritePdfBytes, &sink, size.width, size.height));
    // Checked before anything is drawn, because a failed create still returns a surface that only
    // carries the error.
    CheckCairoStatus(cairo_surface_status(surface.get()), "The PDF cannot be created");
    const DocumentInfo& info = document.Info();
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_TITLE, info.title);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, info.author);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, info.subject);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, info.creator);

    CairoPtr cairo(cairo_create(surface.get()));
    CairoPlayer player(cairo.get(), document.Measurer(), CairoTarget::Vector);
    for (const Page& page : document.Pages()) {
        player.Play(page);
        cairo_show_page(cairo.get());
    }
    CheckCairoStatus(cairo_status(cairo.get()), "The PDF cannot be drawn");

    // Parents of the entries so far, by level; an entry hangs under the last one a level up.
    std::vector<int> parents;
    for (const OutlineEntry& entry : document.Outline()) {
        // The list is cut back to the entry's level, so its last item is the latest entry one
        // level up: for levels 0, 1, 1, 0, the two level-1 entries both hang under the first one
        // and the last entry goes back to the root.
        parents.resize(static_cast<std::size_t>(entry.level));
        int parent = parents.empty() ? CAIRO_PDF_OUTLINE_ROOT : parents.back();
        // Outline links count pages from one, so pageIndex 0 links to page=1.
        std::string link = "page=" + std::to_string(entry.pageIndex + 1);
        int id = cairo_pdf_surface_add_outline(surface.get(), parent, entry.title.c_str(),
                                               link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN);
        parents.push_back(id);
    }
    // The drawing context is released before the surface is finished, and the outline is added
    // before finish, which ends the PDF.
    cairo.reset();
    cairo_surface_finish(surface.get());
    // Returned rather than checked, so WriteFile can report the sink's errno before cairo's
    // status.
    return cairo_surface_status(surface.get());
}

std::string TemporaryNameBeside(const std::string& path) {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
    // For example, "out.pdf" gets a name of the form "out.pdf.tmp" followed by 8 random hex
    // digits, each taken from the low four bits of a random draw.
    std::string name = path + ".tmp";
    for (int index = 0; index < 8; ++index) {
        name += digits[random() & 0x0f];
    }
    return name;
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path) {
        // O_EXCL never opens a file that already exists, so a name clash just draws another name,
        // for up to 100 attempts.
        for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
            name_ = TemporaryNameBeside(path);
            descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Any failure other than a clash, such as a missing folder or no permission, stops at
            // once, and the exception below reports its errno.
            if (descriptor_ < 0 && errno != EEXIST) {
                break;
            }
        }
        if (descriptor_ < 0) {
            throw ReportError("The PDF file " + path +
                              " cannot be written: " + std::strerror(errno));
        }
    }
    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        // Only a successful Commit clears name_, so a file that was never renamed into place is
        // removed here.
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return descriptor_; }

    // Flushes to disk and renames over path; returns errno, or 0 on success.
    int Commit(const std::string& path) {
        int error = 0;
        if (::fsync(descriptor_) != 0) {
            error = errno;
        }
        if (::close(descriptor_) != 0 && error == 0) {
            error = errno;
        }
        // The descriptor is closed even when fsync failed, so it is marked closed here and the
        // destructor does not close it again.
        descriptor_ = -1;
        if (error == 0 && ::rename(name_.c_str(), path.c_str()) != 0) {
            error = errno;
        }
        if (error == 0) {
            name_.clear();
        }
        return error;
    }

private:
    std::string name_;
    int descriptor_ = -1;
};

}  // namespace

void PdfDevice::WriteFile(const Document& document, const std::string& path) {
    // The temporary file sits beside the target, so the final rename stays within one folder.
    TemporaryFile file(path);
    PdfSink sink;
    sink.descriptor = file.Descriptor();
    cairo_status_t status;
    try {
        status = RenderPdf(document, sink);
    } catch (const ReportError& error) {
        throw ReportError("The PDF file " + path + " cannot be written: " + error.Message());
    }
    // Checked before the status because a failed write also makes cairo's status an error, while
    // errno tells why it failed.
    if (sink.error != 0) {
        throw ReportError("The PDF file " + path +
                          " cannot be written: " + std::strerror(sink.error));
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw ReportError("The PDF file " + path +
                          " cannot be written: " + cairo_status_to_string(status));
    }
    if (int error = file.Commit(path); error != 0) {
        throw ReportError("The PDF file " + path + " cannot be written: " + std::strerror(error));
    }
}

std::string PdfDevice::WriteToBytes(const Document& document) {
    std::string bytes;
    PdfSink sink;
    sink.bytes = &bytes;
    // No temporary file is used here; a failed render raises through CheckCairoStatus.
    CheckCairoStatus(RenderPdf(document, sink), "The PDF cannot be written");
    return bytes;
}

}  // namespace trevolan::report
