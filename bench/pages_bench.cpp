// When transparent huge pages pay for a picture's memory: a fresh anonymous mapping of 192 MiB
// (an 8192 x 8192 24-bpp picture) and of 6 MiB (1920 x 1080), with ordinary pages or with
// MADV_HUGEPAGE, first touched in the three ways pictures are: read() from a file in the page
// cache (opening a file), a loop writing every byte (a conversion's target), and, once filled, a
// screen's worth of rows read by the drawing code and the whole block read by a conversion. Each
// run maps, touches and unmaps, so the kernel's page clearing is counted. The result depends on the
// kernel's THP mode (/sys/kernel/mm/transparent_hugepage/enabled and defrag), which is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum Pages : int { kSmall = 0, kHuge = 1 };

constexpr std::size_t kMiB = 1024 * 1024;

std::string ReadLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A file of `bytes` bytes in the page cache, read once before the runs.
class SourceFile {
public:
    explicit SourceFile(std::size_t bytes) : m_bytes(bytes) {
        const char* folder = std::getenv("PIXMORA_BENCH_DIR");
        m_path = (std::filesystem::path(folder != nullptr ? folder
                                                          : std::filesystem::temp_directory_path().c_str()) /
                  ("pixmora-pages-" + std::to_string(getpid()) + "-" + std::to_string(bytes)))
                     .string();
        std::vector<char> chunk(kMiB);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 13);
        std::ofstream out(m_path, std::ios::binary);
        for (std::size_t done = 0; done < bytes; done += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - done)));
    }
    ~SourceFile() { std::filesystem::remove(m_path); }
    const std::string& Path() const { return m_path; }
    std::size_t Size() const { return m_bytes; }

private:
    std::size_t m_bytes;
    std::string m_path;
};

const SourceFile& Source(std::size_t bytes) {
    static SourceFile large(192 * kMiB);
    static SourceFile small(6 * kMiB);
    return bytes == large.Size() ? large : small;
}

char* Map(std::size_t bytes, int pages) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        std::abort();
    if (pages == kHuge)
        madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(p);
}

void ReadFile(const std::string& path, char* buffer, std::size_t bytes) {
    const int fd = open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = read(fd, buffer + done, bytes - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

std::size_t Bytes(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) * kMiB;
}

void BM_FirstTouchByRead(benchmark::State& state) {
    const std::size_t bytes = Bytes(state);
    const std::string path = Source(bytes).Path();
    for (auto _ : state) {
        char* p = Map(bytes, static_cast<int>(state.range(1)));
        ReadFile(path, p, bytes);
        benchmark::DoNotOptimize(p[bytes - 1]);
        munmap(p, bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// A conversion's row loop: every byte of the target written once, front to back, from a value
// computed per byte.
void BM_FirstTouchByLoop(benchmark::State& state) {
    const std::size_t bytes = Bytes(state);
    for (auto _ : state) {
        char* p = Map(bytes, static_cast<int>(state.range(1)));
        for (std::size_t i = 0; i < bytes; ++i)
            p[i] = static_cast<char>(i ^ (i >> 9));
        benchmark::DoNotOptimize(p[bytes - 1]);
        munmap(p, bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// What drawing reads of a filled 8192-wide 24-bpp picture for one 1920 x 1080 screen (1080 rows of
// 5760 bytes, 24 KiB apart), and what a conversion reads (everything), after the block was filled.
void BM_ReadFilled(benchmark::State& state) {
    const std::size_t bytes = Bytes(state);
    const bool screenOnly = state.range(2) != 0;
    char* p = Map(bytes, static_cast<int>(state.range(1)));
    ReadFile(Source(bytes).Path(), p, bytes);
    const std::size_t stride = bytes == 192 * kMiB ? 8192 * 3 : 1920 * 3;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        if (screenOnly) {
            for (std::size_t y = 0; y < 1080; ++y) {
                const auto* row = reinterpret_cast<const std::uint64_t*>(p + y * stride);
                for (std::size_t i = 0; i < 5760 / 8; ++i)
                    sum += row[i];
            }
        } else {
            const auto* all = reinterpret_cast<const std::uint64_t*>(p);
            for (std::size_t i = 0; i < bytes / 8; ++i)
                sum += all[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    munmap(p, bytes);
}

void Arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"MiB", "huge"});
    for (int mib : {192, 6})
        for (int pages : {kSmall, kHuge})
            b->Args({mib, pages});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FirstTouchByRead)->Apply(Arguments);
BENCHMARK(BM_FirstTouchByLoop)->Apply(Arguments);
BENCHMARK(BM_ReadFilled)
    ->ArgNames({"MiB", "huge", "screen"})
    ->Args({192, kSmall, 1})
    ->Args({192, kHuge, 1})
    ->Args({192, kSmall, 0})
    ->Args({192, kHuge, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("thp enabled", ReadLine("/sys/kernel/mm/transparent_hugepage/enabled"));
    benchmark::AddCustomContext("thp defrag", ReadLine("/sys/kernel/mm/transparent_hugepage/defrag"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
