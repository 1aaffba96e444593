#include "platform/linux/audio/sndfile_decoder.hpp"

#include <array>
#include <span>

namespace lanternwell::platform::gtk {

namespace {

BufferedReader& reader_of(void* user_data) { return *static_cast<BufferedReader*>(user_data); }

sf_count_t io_length(void* user_data) { return reader_of(user_data).length(); }

sf_count_t io_seek(sf_count_t offset, int whence, void* user_data) {
    BufferedReader& reader = reader_of(user_data);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += reader.tell();
    if (whence == SEEK_END) {
        const std::int64_t length = reader.length();
        if (length < 0) return -1;
        target += length;
    }
    if (!reader.seek(target)) return -1;
    return reader.tell();
}

sf_count_t io_read(void* out, sf_count_t count, void* user_data) {
    if (count <= 0) return 0;
    return static_cast<sf_count_t>(
        reader_of(user_data).read(std::span(static_cast<std::byte*>(out), static_cast<std::size_t>(count))));
}

sf_count_t io_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t io_tell(void* user_data) { return reader_of(user_data).tell(); }

SF_VIRTUAL_IO virtual_io{io_length, io_seek, io_read, io_write, io_tell};

// libsndfile reads many more containers than the four that sounds may come in; anything else is refused so
// that what plays does not depend on the library's build.
bool is_accepted_format(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int minor = format & SF_FORMAT_SUBMASK;
    constexpr std::array wav_like{SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64};
    for (const int type : wav_like) {
        if (major == type) return true;
    }
    if (major == SF_FORMAT_FLAC) return true;
    if (major == SF_FORMAT_OGG) return minor == SF_FORMAT_VORBIS;
    return major == SF_FORMAT_MPEG;
}

}  // namespace

SndfileSound::~SndfileSound() {
    if (m_file != nullptr) sf_close(m_file);
}

Result<std::unique_ptr<SndfileSound>> SndfileSound::open(std::unique_ptr<BufferedReader> reader) {
    if (!reader) return fail("no reader");
    std::unique_ptr<SndfileSound> sound(new SndfileSound(std::move(reader)));
    // libsndfile recognises the format from the data itself: the container's header for WAV, FLAC and Ogg,
    // the frame sync for MP3, which it tries last.
    sound->m_file = sf_open_virtual(&virtual_io, SFM_READ, &sound->m_info, sound->m_reader.get());
    if (sound->m_file == nullptr) return fail(std::string("unrecognised sound data: ") + sf_strerror(nullptr));
    if (!is_accepted_format(sound->m_info.format)) return fail("unsupported sound format");
    if (sound->m_info.channels <= 0 || sound->m_info.samplerate <= 0) return fail("sound without samples");
    return sound;
}

std::size_t SndfileSound::read(float* out, std::size_t frames) {
    const sf_count_t got = sf_readf_float(m_file, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace lanternwell::platform::gtk
