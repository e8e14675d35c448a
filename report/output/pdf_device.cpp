#include "report/output/pdf_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "report/output/pdf_writer.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

std::string TemporaryNameBeside(const std::string& path) {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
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
        for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
            name_ = TemporaryNameBeside(path);
            descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns errno, or 0 on success.
    int Write(const std::string& bytes) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t written = ::write(descriptor_, data, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        return 0;
    }

    // Flushes to disk and renames over path; returns errno, or 0 on success.
    int Commit(const std::string& path) {
        int error = 0;
        if (::fsync(descriptor_) != 0) {
            error = errno;
        }
        if (::close(descriptor_) != 0 && error == 0) {
            error = errno;
        }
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
    std::string bytes;
    try {
        bytes = PdfWriter::Write(document);
    } catch (const ReportError& error) {
        throw ReportError("The PDF file " + path + " cannot be written: " + error.Message());
    }
    TemporaryFile file(path);
    int error = file.Write(bytes);
    if (error == 0) {
        error = file.Commit(path);
    }
    if (error != 0) {
        throw ReportError("The PDF file " + path + " cannot be written: " + std::strerror(error));
    }
}

std::string PdfDevice::WriteToBytes(const Document& document) { return PdfWriter::Write(document); }

}  // namespace trevolan::report
