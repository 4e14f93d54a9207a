// Samples, their formats, and the loader chain with its WAV and Ogg Vorbis loaders.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "engine/audio/audio_sample.h"
#include "engine/audio/sound.h"
#include "tests/audio/audio_fixtures.h"

using namespace fixtures;

namespace {

std::shared_ptr<TStream> Bytes(std::string b) { return std::make_shared<TMemoryStream>(std::move(b)); }

std::shared_ptr<TAudioSample> Load(std::string bytes) { return LoadAudioSample(Bytes(std::move(bytes))); }

// A stream that cannot tell where it is.
class NoPosStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int64_t Pos() override { return -1; }
};

// A stream that fails every read after the first limit bytes.
class FailingStream : public TMemoryStream {
 public:
  FailingStream(std::string b, int64_t limit, bool streamError)
      : TMemoryStream(std::move(b)), _limit(limit), _streamError(streamError) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (_pos + count > _limit) {
      if (_streamError) throw TStreamReadException();
      throw std::logic_error("disk on fire");
    }
    return TMemoryStream::Read(buffer, count);
  }
  int64_t _limit;
  bool _streamError;
};

// A file cut short while it is being read: once the reader has been to the
// end and comes back, the data stops at cut.
class ShrinkingStream : public TMemoryStream {
 public:
  ShrinkingStream(std::string b, size_t cut) : TMemoryStream(std::move(b)), _cut(cut) {}
  int64_t Seek(int64_t pos) override {
    if (_sawEnd && pos < static_cast<int64_t>(_cut)) _shrunk = true;
    return TMemoryStream::Seek(pos);
  }
  int64_t Read(void* buffer, int64_t count) override {
    if (_shrunk) count = std::min<int64_t>(count, std::max<int64_t>(int64_t(_cut) - _pos, 0));
    const int64_t n = TMemoryStream::Read(buffer, count);
    if (_pos == Size()) _sawEnd = true;
    return n;
  }
  size_t _cut;
  bool _sawEnd = false, _shrunk = false;
};

// A loader of the program's own, made before anything loaded a sample; it
// takes whatever it is offered while claiming is set.
bool claiming = false;
class TClaimAllLoader : public TAudioSampleLoader {
 public:
  std::shared_ptr<TAudioSample> LoadAudioSample(TStream&) override {
    return claiming ? TAudioSample::Create(1, 4321, SF_MONO8) : nullptr;
  }
};
TAudioSampleLoader* const earlyLoader = new TClaimAllLoader;

// Frequency of v[from, to) from the span between its first and last rising zero crossings.
double Pitch(const std::vector<float>& v, int rate, size_t from, size_t to) {
  size_t first = 0, last = 0;
  int crossings = 0;
  for (size_t i = from + 1; i < std::min(to, v.size()); ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

// The Ogg stream with its identification header stating another rate.
std::string WithRate(std::string ogg, uint32_t rate) {
  const auto pages = OggPages(ogg);  // the first page holds that header alone
  const size_t body = 27 + static_cast<uint8_t>(ogg[26]);
  for (int i = 0; i < 4; ++i) ogg[body + 12 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
  ogg_page page;
  page.header = reinterpret_cast<unsigned char*>(ogg.data());
  page.header_len = static_cast<long>(body);
  page.body = page.header + body;
  page.body_len = static_cast<long>(pages[1] - body);
  ogg_page_checksum_set(&page);
  return ogg;
}

}  // namespace

TEST(AudioSample, CreateRefusesSizesBeyondAnInt) {
  EXPECT_EQ(TAudioSample::Create(INT_MAX, 44100, SF_STEREO16LE), nullptr);
  EXPECT_EQ(TAudioSample::Create(INT_MAX / 4 + 1, 44100, SF_STEREO16LE), nullptr);
  EXPECT_EQ(TAudioSample::Create(-1, 44100, SF_MONO8), nullptr);
  EXPECT_EQ(TAudioSample::Create(10, 44100, 7), nullptr);
  auto m = TAudioSample::Create(3, 8000, SF_MONO8);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->samples[0], 128);  // 8-bit silence
}

TEST(AudioSample, ConvertBetweenFormats) {
  // One frame: left 0x1234, right -0x2000 (as 16-bit values).
  struct Case {
    int from;
    std::vector<uint8_t> in;
    int to;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {
      {SF_STEREO16LE, {0x34, 0x12, 0x00, 0xE0}, SF_STEREO16BE, {0x12, 0x34, 0xE0, 0x00}},
      {SF_STEREO16BE, {0x12, 0x34, 0xE0, 0x00}, SF_STEREO16LE, {0x34, 0x12, 0x00, 0xE0}},
      {SF_STEREO16LE, {0x34, 0x12, 0x00, 0xE0}, SF_MONO16LE, {0x1A, 0xF9}},  // (0x1234-0x2000)/2
      {SF_STEREO16LE, {0x34, 0x12, 0x00, 0xE0}, SF_STEREO8, {0x92, 0x60}},
      {SF_MONO8, {0xFF}, SF_STEREO16LE, {0x00, 0x7F, 0x00, 0x7F}},
      {SF_MONO8, {0x00}, SF_MONO16BE, {0x80, 0x00}},
      {SF_MONO16BE, {0x12, 0x34}, SF_MONO16BE, {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto in = TAudioSample::Create(1, 22050, c.from);
    ASSERT_NE(in, nullptr);
    std::copy(c.in.begin(), c.in.end(), in->samples);
    auto out = in->Convert(c.to);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, c.to);
    EXPECT_EQ(out->hertz, 22050);
    EXPECT_EQ(out->length, 1);
    EXPECT_EQ(std::vector<uint8_t>(out->samples, out->samples + out->capacity), c.out);
  }
  EXPECT_EQ(TAudioSample::Create(1, 8000, SF_MONO8)->Convert(0), nullptr);
}

TEST(AudioSample, StaticSampleUsesTheCallersBufferAndCopyOwnsItsOwn) {
  uint8_t buf[4] = {1, 2, 3, 4};
  auto s = TAudioSample::CreateStatic(buf, 2, 8000, SF_MONO16LE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->samples, buf);
  auto c = s->Copy();
  buf[0] = 9;
  EXPECT_EQ(c->samples[0], 1);
  EXPECT_EQ(TAudioSample::CreateStatic(nullptr, 2, 8000, SF_MONO16LE), nullptr);
}

// ---------------------------------------------------------------- Ogg Vorbis

TEST(OggLoader, DecodesMonoAndStereo) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const int frames = 22050;
    // Left 440 Hz, right 1000 Hz.
    auto sig = [](int c, int64_t f) {
      return Tone(c == 0 ? 440 : 1000, 44100)(c, f);
    };
    auto s = Load(MakeOgg(channels, 44100, frames, sig));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, channels == 1 ? SF_MONO16LE : SF_STEREO16LE);
    EXPECT_EQ(s->hertz, 44100);
    EXPECT_EQ(s->length, frames);
    EXPECT_EQ(s->capacity, frames * 2 * channels);
    auto left = Channel16(s->samples, s->length, channels, 0);
    EXPECT_NEAR(ToneLevel(left, 440, 44100, 2000, 20000), 0.5, 0.05);
    EXPECT_LT(ToneLevel(left, 1000, 44100, 2000, 20000), 0.02);
    if (channels == 2) {
      auto right = Channel16(s->samples, s->length, 2, 1);
      EXPECT_NEAR(ToneLevel(right, 1000, 44100, 2000, 20000), 0.5, 0.05);
      EXPECT_LT(ToneLevel(right, 440, 44100, 2000, 20000), 0.02);
    }
  }
}

TEST(OggLoader, MixesThreeChannelsDownToStereo) {
  // Vorbis orders three channels left, centre, right.
  const int frames = 11025;
  auto sig = [](int c, int64_t f) {
    const double hz[] = {440, 700, 1000};
    return Tone(hz[c], 22050, 0.6f)(c, f);
  };
  auto s = Load(MakeOgg(3, 22050, frames, sig));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format, SF_STEREO16LE);
  EXPECT_EQ(s->length, frames);
  auto left = Channel16(s->samples, s->length, 2, 0);
  auto right = Channel16(s->samples, s->length, 2, 1);
  // Left holds left and centre, right holds right and centre, none clipped.
  EXPECT_GT(ToneLevel(left, 440, 22050, 1000, 10000), 0.25);
  EXPECT_GT(ToneLevel(left, 700, 22050, 1000, 10000), 0.15);
  EXPECT_LT(ToneLevel(left, 1000, 22050, 1000, 10000), 0.02);
  EXPECT_GT(ToneLevel(right, 1000, 22050, 1000, 10000), 0.25);
  EXPECT_GT(ToneLevel(right, 700, 22050, 1000, 10000), 0.15);
  EXPECT_LT(ToneLevel(right, 440, 22050, 1000, 10000), 0.02);
}

TEST(OggLoader, ChainedLinksOfOtherChannelCountsAreMixedToTheFirst) {
  const std::string mono = MakeOgg(1, 22050, 6000, Tone(440, 22050), 0.4f, 1);
  const std::string stereo = MakeOgg(2, 22050, 5000, Tone(880, 22050), 0.4f, 2);
  auto m = Load(mono + stereo);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->format, SF_MONO16LE);
  EXPECT_EQ(m->length, 11000);
  auto tail = Channel16(m->samples, m->length, 1, 0);
  EXPECT_NEAR(ToneLevel(tail, 880, 22050, 7000, 10500), 0.5, 0.05);
  auto s = Load(stereo + mono);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format, SF_STEREO16LE);
  EXPECT_EQ(s->length, 11000);
  auto right = Channel16(s->samples, s->length, 2, 1);
  EXPECT_NEAR(ToneLevel(right, 440, 22050, 6000, 10500), 0.5, 0.05);
}

// Chained links of other rates: each link lasts one second and holds a 440 Hz tone.
TEST(OggLoader, ChainedLinksOfAnotherRateKeepTheirSpeedAndPitch) {
  const struct {
    int channels1, rate1, channels2, rate2;
  } cases[] = {
      {2, 44100, 2, 22050},
      {1, 22050, 1, 48000},
      {2, 44100, 1, 32000},  // resampled and mixed both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate1 << " Hz then " << c.rate2 << " Hz");
    auto s = Load(MakeOgg(c.channels1, c.rate1, c.rate1, Tone(440, c.rate1), 0.4f, 1) +
                  MakeOgg(c.channels2, c.rate2, c.rate2, Tone(440, c.rate2), 0.4f, 2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hertz, c.rate1);
    EXPECT_EQ(s->format, c.channels1 == 1 ? SF_MONO16LE : SF_STEREO16LE);
    EXPECT_NEAR(s->length, 2 * c.rate1, c.rate1 / 200);  // 5 ms
    // Away from the ends and the join.
    const size_t margin = static_cast<size_t>(c.rate1 / 20), second = static_cast<size_t>(c.rate1);
    for (int ch = 0; ch < c.channels1; ++ch) {
      const auto v = Channel16(s->samples, s->length, c.channels1, ch);
      EXPECT_NEAR(Pitch(v, c.rate1, margin, second - margin), 440, 440 * 0.02);
      EXPECT_NEAR(Pitch(v, c.rate1, second + margin, 2 * second - margin), 440, 440 * 0.02);
      EXPECT_NEAR(ToneLevel(v, 440, c.rate1, second + margin, 2 * second - margin), 0.5, 0.05);
    }
  }
}

TEST(OggLoader, LinksOfOneRateLoadAsEachAlone) {
  const std::string a = MakeOgg(2, 22050, 7000, Tone(440, 22050), 0.4f, 1);
  const std::string b = MakeOgg(2, 22050, 5000, Tone(660, 22050), 0.4f, 2);
  auto sa = Load(a), sb = Load(b), chain = Load(a + b);
  ASSERT_TRUE(sa && sb && chain);
  ASSERT_EQ(chain->length, 12000);
  EXPECT_EQ(std::memcmp(chain->samples, sa->samples, static_cast<size_t>(sa->capacity)), 0);
  EXPECT_EQ(std::memcmp(chain->samples + sa->capacity, sb->samples,
                        static_cast<size_t>(sb->capacity)), 0);
}

TEST(OggLoader, ALinkThatCannotBeResampledRefusesTheFile) {
  const std::string first = MakeOgg(1, 8000, 4000, Tone(440, 8000), 0.4f, 1);
  // Noise, so that the audio spans pages and the last one's count is believed.
  std::mt19937 noise(9);
  const std::string second = MakeOgg(1, 22050, 22050, [&](int, int64_t) {
    return std::uniform_real_distribution<float>(-0.5f, 0.5f)(noise);
  }, 0.4f, 2);
  ASSERT_NE(Load(first + second), nullptr);
  // More than 256 times the first link's rate, beyond the resampler.
  EXPECT_EQ(Load(first + WithRate(second, 8000 * 300)), nullptr);
  EXPECT_EQ(Load(WithRate(second, 8000 * 300) + first), nullptr);
  // Billions of frames stated, and the largest count a page can state.
  EXPECT_EQ(Load(first + WithLastGranule(second, int64_t{1} << 33)), nullptr);
  EXPECT_EQ(Load(first + WithLastGranule(second, INT64_MAX - 1)), nullptr);
}

TEST(OggLoader, DataEndingBeforeItsStatedLengthGivesWhatArrived) {
  std::mt19937 noise(5);
  const std::string ogg = MakeOgg(2, 22050, 44100, [&](int, int64_t) {
    return std::uniform_real_distribution<float>(-0.4f, 0.4f)(noise);
  });
  auto whole = Load(ogg);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->length, 44100);
  // The decoder has seen the last page, and so the full length, when the data
  // stops at half: the load ends there instead of waiting for the rest.
  auto s = LoadAudioSample(std::make_shared<ShrinkingStream>(ogg, ogg.size() / 2));
  ASSERT_NE(s, nullptr);
  EXPECT_GT(s->length, 5000);
  EXPECT_LT(s->length, 44100);
  EXPECT_EQ(s->capacity, s->length * 4);
  // What did arrive is the same audio.
  EXPECT_EQ(std::memcmp(s->samples, whole->samples, 4000), 0);
}

TEST(OggLoader, ASoundStartingInsideAStreamIsReadFromWhereTheStreamStands) {
  const std::string ogg = MakeOgg(2, 22050, 30000, Tone(440, 22050));
  const std::string chained = MakeOgg(1, 22050, 6000, Tone(440, 22050), 0.4f, 1) +
                              MakeOgg(1, 22050, 5000, Tone(880, 22050), 0.4f, 2);
  auto whole = Load(ogg);
  ASSERT_NE(whole, nullptr);
  for (size_t lead : {size_t{1}, size_t{4}, size_t{27}, size_t{5000}}) {
    SCOPED_TRACE(lead);
    // Bytes before the sound that look like the start of a page, too.
    auto at = [&](const std::string& sound) {
      auto in = std::make_shared<TMemoryStream>(std::string("OggS").substr(0, lead) +
                                                std::string(lead > 4 ? lead - 4 : 0, '\0') + sound);
      in->Seek(static_cast<int64_t>(lead));
      return LoadAudioSample(std::static_pointer_cast<TStream>(in));
    };
    auto s = at(ogg);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 30000);
    EXPECT_EQ(s->capacity, whole->capacity);
    EXPECT_EQ(std::memcmp(s->samples, whole->samples, static_cast<size_t>(whole->capacity)), 0);
    auto c = at(chained);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->length, 11000);
  }
}

TEST(OggLoader, TruncatedCorruptedAndForeignDataNeverCrash) {
  // Noise, so that the audio spans many pages.
  std::mt19937 noise(3);
  const std::string ogg = MakeOgg(1, 22050, 44100, [&](int, int64_t) {
    return std::uniform_real_distribution<float>(-0.5f, 0.5f)(noise);
  });
  const auto pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 3u);
  // Cut inside the headers: nothing to decode.
  EXPECT_EQ(Load(ogg.substr(0, pages[1] + 20)), nullptr);
  EXPECT_EQ(Load(ogg.substr(0, 10)), nullptr);
  // Cut inside the audio: a shorter sample of what is there.
  auto cut = Load(ogg.substr(0, pages[pages.size() - 2] + 40));
  ASSERT_NE(cut, nullptr);
  EXPECT_GT(cut->length, 0);
  EXPECT_LT(cut->length, 44100);
  // Not Vorbis, or not Ogg at all.
  EXPECT_EQ(Load(MakeOggOfOtherCodec()), nullptr);
  EXPECT_EQ(Load(std::string(5000, '\x5a')), nullptr);
  EXPECT_EQ(Load(""), nullptr);
  // Random damage anywhere: a sample or nullptr, within the stated length.
  std::mt19937 rng(7);
  for (int round = 0; round < 150; ++round) {
    std::string bad = ogg;
    const int hits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < hits; ++i) bad[rng() % bad.size()] = static_cast<char>(rng());
    if (auto s = Load(bad)) {
      EXPECT_LE(int64_t{s->capacity}, AUDIO_SAMPLE_MAX_BYTES);
    }
  }
}

TEST(OggLoader, AChainWhoseLaterLinkIsCutInItsHeadersIsRefused) {
  const std::string first = MakeOgg(1, 22050, 3000, Tone(440, 22050), 0.4f, 1);
  const std::string second = MakeOgg(2, 22050, 3000, Tone(880, 22050), 0.4f, 2);
  const auto pages = OggPages(second);
  ASSERT_GT(pages.size(), 2u);
  // A page cut short after the first link is trailing garbage; once the next
  // link's first page is whole, libvorbisfile reads that link's headers while
  // it opens the file and refuses the file when they are cut (leaking what it
  // had parsed of the chain: see tests/lsan.supp).
  auto garbage = Load(first + second.substr(0, pages[1] - 10));
  ASSERT_NE(garbage, nullptr);
  EXPECT_EQ(garbage->length, 3000);
  for (size_t cut : {pages[1] + 20, pages[2] - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(first + second.substr(0, cut)), nullptr);
    // Behind a whole middle link, too.
    EXPECT_EQ(Load(first + MakeOgg(1, 22050, 2000, Tone(660, 22050), 0.4f, 3) + second.substr(0, cut)),
              nullptr);
  }
  ASSERT_NE(Load(first + second), nullptr);
}

TEST(OggLoader, ASplicedChainIsRefusedNotCrashedOn) {
  // Two links spliced with pieces of a third. Going back to the first link by
  // sample number left the decoder's page state broken, and the next read
  // crashed inside libogg; read from the first byte, the damage is a decoding
  // error like any other.
  std::ifstream in(QUILLORY_OGG_REGRESSIONS "/spliced-chain-read-after-seek.ogg", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 10000u);
  EXPECT_EQ(Load(bytes), nullptr);
}

// ---------------------------------------------------------------- WAV

TEST(WavLoader, TakesPcmOfEightAndSixteenBits) {
  struct Case {
    int tag, channels, bits, format;
  };
  const Case cases[] = {
      {1, 1, 8, SF_MONO8},          {1, 1, 16, SF_MONO16LE},      {1, 2, 8, SF_STEREO8},
      {1, 2, 16, SF_STEREO16LE},    {0xFFFE, 2, 16, SF_STEREO16LE}, {0xFFFE, 1, 8, SF_MONO8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.channels << "ch " << c.bits);
    const std::string data = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";
    auto s = Load(MakeWav(c.tag, c.channels, 11025, c.bits, data));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, c.format);
    EXPECT_EQ(s->hertz, 11025);
    EXPECT_EQ(s->length, 12 / (c.channels * c.bits / 8));
    EXPECT_EQ(std::string(s->samples, s->samples + s->capacity), data);
  }
}

TEST(WavLoader, SkipsOtherChunksWithTheirPadding) {
  std::string wav = MakeWav(1, 1, 8000, 16, std::string("\x10\x00\x20\x00", 4));
  // An odd-sized chunk (padded to even) between the format and the data.
  wav.insert(36, std::string("LIST\x03\x00\x00\x00" "abc\x00", 12));
  auto s = Load(wav);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 2);
  EXPECT_EQ(s->samples[2], 0x20);
}

TEST(WavLoader, RefusesWhatItCannotPlayOrWhatIsCutShort) {
  const std::string data(400, '\x11');
  const std::string cases[] = {
      MakeWav(3, 1, 8000, 32, data),                  // float
      MakeWav(2, 1, 8000, 4, data),                   // ADPCM
      MakeWav(1, 6, 8000, 16, data),                  // six channels
      MakeWav(1, 1, 8000, 24, data),                  // 24-bit
      MakeWav(1, 1, 0, 16, data),                     // no rate
      MakeWav(1, 1, 8000, 16, data, 0x7ffffff0),      // data beyond the file
      MakeWav(1, 2, 8000, 16, data, 0xffffffff),      // a streaming writer's size
      MakeWav(1, 1, 8000, 16, data).substr(0, 200),   // cut short
      MakeWav(1, 1, 8000, 16, data).substr(0, 30),    // cut in the format chunk
      MakeWav(1, 1, 8000, 16, ""),                    // no frames
      MakeWav(1, 1, 8000, 16, data).replace(12, 4, "junk"),  // no format chunk
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Load(cases[i]), nullptr);
  }
}

// ---------------------------------------------------------------- loader chain

TEST(LoadAudioSample, OpensFilesAndStreamsAndRefusesTheRest) {
  const std::string dir = testing::TempDir();
  const std::string path = dir + "/quillory_tone.ogg";
  {
    const std::string ogg = MakeOgg(1, 8000, 4000, Tone(200, 8000));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(ogg.data(), 1, ogg.size(), f);
    std::fclose(f);
  }
  auto s = LoadAudioSample(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 4000);
  std::remove(path.c_str());
  EXPECT_EQ(LoadAudioSample(path), nullptr);  // gone
  EXPECT_EQ(LoadAudioSample(std::shared_ptr<TStream>()), nullptr);

  // A sample that starts inside a stream is read from where the stream stands.
  auto inside = std::make_shared<TMemoryStream>("HEAD" + MakeWav(1, 1, 8000, 8, "\x80\x81"));
  inside->Seek(4);
  auto w = LoadAudioSample(std::static_pointer_cast<TStream>(inside));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->length, 2);
}

TEST(LoadAudioSample, AStreamWithoutPositionIsNotSeekable) {
  auto s = std::make_shared<NoPosStream>(MakeWav(1, 1, 8000, 8, "\x80"));
  try {
    LoadAudioSample(std::static_pointer_cast<TStream>(s));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Stream is not seekable");
  }
}

TEST(LoadAudioSample, StreamErrorsRefuseTheDataOtherErrorsPassThrough) {
  const std::string ogg = MakeOgg(1, 8000, 4000, Tone(200, 8000));
  for (int64_t limit : {int64_t{10}, static_cast<int64_t>(ogg.size() / 2)}) {
    auto bad = std::make_shared<FailingStream>(ogg, limit, true);
    EXPECT_EQ(LoadAudioSample(std::static_pointer_cast<TStream>(bad)), nullptr);
    auto worse = std::make_shared<FailingStream>(ogg, limit, false);
    EXPECT_THROW(LoadAudioSample(std::static_pointer_cast<TStream>(worse)), std::logic_error);
  }
}

TEST(LoadAudioSample, LoadersAreAskedNewestFirstAfterTheOggLoader) {
  // The built-in loaders count as made at start: one the program made before
  // first use stands in front of them.
  std::vector<TAudioSampleLoader*> chain;
  for (TAudioSampleLoader* l = AudioSampleLoaders(); l; l = l->_succ) chain.push_back(l);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], earlyLoader);
  EXPECT_NE(dynamic_cast<TAudioSampleLoaderOGG*>(chain[1]), nullptr);
  EXPECT_NE(dynamic_cast<TAudioSampleLoaderWAV*>(chain[2]), nullptr);

  claiming = true;
  auto claimed = Load(MakeOgg(1, 8000, 800, Tone(200, 8000)));
  claiming = false;
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ(claimed->hertz, 4321);
  auto ogg = Load(MakeOgg(1, 8000, 800, Tone(200, 8000)));
  ASSERT_NE(ogg, nullptr);
  EXPECT_EQ(ogg->hertz, 8000);
}
