// Reading and saving an 8192 x 8192 24-bpp .BMP file, beside the plain system calls that move the
// same number of bytes: read() into a freshly allocated buffer, and write() followed by fsync().
// The files go to $PIXMORA_BENCH_DIR, or to the system's temporary folder.
#include "dib/packed_dib.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The four benchmarks share one BenchFiles object, which paints the picture, saves it as the
// source file and notes that file's size. Both reads take this file, while the two saves each
// write to a file of their own. The noted size is the byte count for all four, so their rates
// compare directly.
constexpr int kSide = 8192;

class BenchFiles {
public:
    BenchFiles() {
        const char* folder = std::getenv("PIXMORA_BENCH_DIR");
        // The process id in the name keeps runs at the same time out of each other's folder.
        m_folder = std::filesystem::path(folder != nullptr ? folder
                                                           : std::filesystem::temp_directory_path().c_str()) /
                   ("pixmora-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        m_picture.Create(kSide, kSide, 24, 0);
        // Every byte written, so that no page of the picture is left to the kernel's zero page.
        for (int y = 0; y < kSide; ++y)
            std::memset(m_picture.m_rows[y], y & 0xFF, static_cast<size_t>(m_picture.GetBytesPerLine()));
        CString errorText;
        if (!m_picture.Save(Source().c_str(), errorText))
            std::abort();
        m_fileSize = std::filesystem::file_size(Source());
    }
    ~BenchFiles() { std::filesystem::remove_all(m_folder); }

    std::string Source() const { return (m_folder / "source.bmp").string(); }
    std::string Target() const { return (m_folder / "target.bmp").string(); }
    std::string Plain() const { return (m_folder / "plain.bin").string(); }
    size_t FileSize() const { return m_fileSize; }
    const CPackedDib& Picture() const { return m_picture; }

private:
    std::filesystem::path m_folder;
    CPackedDib m_picture;
    size_t m_fileSize = 0;
};

// Built at the first call, which each benchmark makes before its timed loop, and destroyed at
// normal exit, when the folder is removed.
BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

// read() may return fewer bytes than asked for, hence the loop. A return of 0 is the end of the
// file before size bytes came, and would otherwise loop forever. A descriptor of -1 from a failed
// open ends here as well.
void ReadAll(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, buffer + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
}

void WriteAll(int fd, const char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, buffer + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
}

void BM_ReadBmp(benchmark::State& state) {
    BenchFiles& files = Files();
    for (auto _ : state) {
        // Made anew in each iteration, so its memory is allocated and released within the timing,
        // like the plain read's buffer.
        CPackedDib dib;
        CString errorText;
        if (!dib.Read(files.Source().c_str(), errorText) || !errorText.IsEmpty())
            std::abort();
        benchmark::DoNotOptimize(dib.m_pBits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.FileSize()));
}

void BM_PlainRead(benchmark::State& state) {
    BenchFiles& files = Files();
    for (auto _ : state) {
        int fd = open(files.Source().c_str(), O_RDONLY | O_CLOEXEC);
        // new char[] leaves the bytes unset, so it is read() that first fills them.
        std::unique_ptr<char[]> buffer(new char[files.FileSize()]);
        ReadAll(fd, buffer.get(), files.FileSize());
        close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.FileSize()));
}

void BM_SaveBmp(benchmark::State& state) {
    BenchFiles& files = Files();
    for (auto _ : state) {
        CString errorText;
        if (!files.Picture().Save(files.Target().c_str(), errorText))
            std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.FileSize()));
}

void BM_PlainWrite(benchmark::State& state) {
    BenchFiles& files = Files();
    const char* bytes = reinterpret_cast<const char*>(files.Picture().m_pBits);
    for (auto _ : state) {
        int fd = open(files.Plain().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // The two writes add up to the saved file's size. Both start at the beginning of the
        // pixels, as only the number of bytes matters here.
        WriteAll(fd, bytes, files.FileSize() - 56);
        WriteAll(fd, bytes, 56);
        // Inside the timing, so that the data's way to the storage counts and not just the copy
        // into the page cache.
        if (fsync(fd) != 0)
            std::abort();
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.FileSize()));
}

} // namespace

// Much of the work is waiting for the disk, which CPU time would miss, so wall-clock time is used.
// The minimum time, in seconds, gives these slow steps more iterations.
BENCHMARK(BM_ReadBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
