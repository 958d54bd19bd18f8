// Ogg Vorbis images encoded at test time with libvorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// frames frames of a sine of freq Hz at amplitude amp (0..1) per channel, at rate Hz.
inline std::vector<uint8_t> MakeOgg(int frames, int channels, int rate, double freq = 440.0, double amp = 0.5) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.6f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::vector<uint8_t> out;
    // A page's pointers refer to memory owned by the stream, so its bytes are copied out before
    // the next call on it.
    auto put = [&](ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    // Flushing ends the page after the three header packets, as Vorbis requires audio to begin on
    // a fresh page.
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    int done = 0;
    bool eos = false;
    while (!eos) {
        // 3000 frames go in as 1024, 1024 and 952; the next turn finds 0 left and ends the stream.
        int n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            // The phase counts from done + i, so the sine runs on unbroken across chunks.
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buf[c][i] = (float)(amp * std::sin(2 * M_PI * freq * (done + i) / rate));
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            // A zero count marks the end: the encoder flags its last packet, whose position lets
            // decoders trim padding back to the exact frame count.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here because the bitrate manager hands them out below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    put(pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    // The block goes before the dsp state it belongs to, and vi last since vd points to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
