// A paragraph about each file type, shown on its card in the settings view:
// who made the format, when and for what, how it keeps its data and where it
// is met.

export const fileTypeAbouts = {
  '.bmp':
    "BMP is the bitmap format that Microsoft and IBM defined for Windows and OS/2 in the late 1980s. A small header gives the size and the bits per pixel, then the rows of pixels follow from the bottom up, usually uncompressed, with an optional palette and simple run-length coding. It was the picture format of early Windows paint programs and resources, and is still met in screenshots and old software.",
  '.dib':
    "DIB, the device-independent bitmap, is the structure that Windows 3.0 introduced in 1990 so that a picture could move between displays and printers of different colour depths: a bitmap header, an optional palette and the rows of pixels. It is what Windows keeps on the clipboard and in memory; a .dib file holds the same bytes as a BMP and mostly comes from old Windows programs.",
  '.gif':
    "GIF was introduced by CompuServe in 1987 to send pictures across its online service. Each frame holds up to 256 colours from a palette, compressed with LZW, and the 1989 version added transparency and several frames with delays, which made it the web's format for small animations. The LZW patent kept it contested through the 1990s; it is still everywhere for short looping clips and simple graphics.",
  '.jpg':
    "JPEG is named after the Joint Photographic Experts Group, whose standard of 1992 describes the lossy compression of photographs: the picture is turned into brightness and colour, cut into blocks of 8 by 8 pixels, transformed with the discrete cosine transform and quantised, so that fine detail the eye misses is thrown away. The files are JFIF or Exif containers, and .jpg is the name that almost every camera, phone and web page uses.",
  '.jpeg':
    "The .jpeg extension is the full spelling of the same format as .jpg: baseline or progressive JPEG compression of a photograph, inside a JFIF or Exif file that can also carry the camera's metadata, a thumbnail and a colour profile. The three-letter .jpg came from the old DOS limit on extensions; systems without that limit often write .jpeg, and both name exactly the same kind of bytes.",
  '.jpe':
    "The .jpe extension is a short, less common name for a JPEG file, written by some older Windows and Unix programs. The contents are the same as any .jpg: a photograph compressed with the discrete cosine transform, in a JFIF or Exif wrapper whose markers carry the quantisation and Huffman tables and often the camera's metadata. Files with this name turn up in old archives and on some web servers.",
  '.jfif':
    "JFIF, the JPEG File Interchange Format, was written by Eric Hamilton at C-Cube Microsystems in 1991 to give JPEG data a simple file: an APP0 marker with the version, the pixel density and an optional thumbnail in front of the compressed picture. Most .jpg files are JFIF inside; the .jfif extension itself is mostly met on pictures saved from web browsers on Windows.",
  '.png':
    "PNG, Portable Network Graphics, was designed in 1995 and 1996 by a group of developers that Thomas Boutell started, as a patent-free replacement for GIF. It stores pixels without loss, filtered row by row and compressed with Deflate, in grey, palette or true colour up to 16 bits a channel with a full alpha channel, in chunks that each carry a checksum. It is the usual format for screenshots, interface graphics and any picture that must not lose detail.",
  '.svg':
    "SVG, Scalable Vector Graphics, is the W3C's XML format for two-dimensional drawings, a recommendation since 2001. A file describes shapes, paths, text, gradients and filters rather than pixels, so it stays sharp at any size, and it can hold scripts and animation. Web browsers draw it themselves, and it is the common format for icons, logos, diagrams and illustrations exchanged between drawing programs.",
  '.avif':
    "AVIF, the AV1 Image File Format, was published by the Alliance for Open Media in 2019. It stores one or more pictures compressed with the AV1 video codec inside a HEIF container, with alpha, high bit depths, wide colour and HDR, and usually makes smaller files than JPEG at the same quality. Browsers took it up between 2020 and 2023, and it is met mostly on the web.",
  '.webp':
    "WebP was announced by Google in 2010, built on the frame coding of the VP8 video codec. A RIFF file holds a lossy VP8 picture or, since 2011, a lossless one, with optional chunks for alpha, animation, a colour profile and metadata. It was made to shrink the pictures of web pages, and is now common on web sites and in pictures saved from browsers.",
  '.pcx':
    "PCX was the format of PC Paintbrush, made by ZSoft Corporation in the mid-1980s, and one of the first widely used picture formats on DOS. A header of 128 bytes is followed by run-length coded scan lines of 1 to 24 bits a pixel, often with a palette of 256 colours at the end of the file. It is met in old games, fax and scanning software and clip art of that era.",
  '.tga':
    "TGA, the Truevision Graphics Adapter format, also called TARGA, was created by Truevision in 1984 for its video boards. It stores true-colour pixels with up to 8 bits of alpha, uncompressed or run-length coded, after a short header, and version 2.0 of 1989 added an extension area at the end of the file. It was long a standard of video, 3D rendering and game textures, where it is still met.",
  '.tif':
    "TIFF, the Tagged Image File Format, was created by Aldus in 1986 for desktop scanners and passed to Adobe when Adobe bought Aldus in 1994. A file is a chain of directories of numbered tags that describe one or more pictures, stored in strips or tiles, uncompressed or coded with LZW, Deflate, PackBits, fax coding or JPEG, at many depths and in many colour spaces. It is used in print, scanning, archives and professional photography.",
  '.tiff':
    "The .tiff extension is the four-letter name of the Tagged Image File Format, the same as .tif: directories of tags that describe pictures in strips or tiles, with many compressions and colour models, several pages, and samples of 16 or 32 bits. Scanners, publishing software and archives write it, and many camera raw formats are built on its structure.",
  '.pict':
    "PICT was the picture format of the classic Mac OS, introduced with QuickDraw on the first Macintosh in 1984. A file is a recorded sequence of QuickDraw drawing operations, so it can mix vector shapes, text and bitmaps, and PICT 2 added colour in 1987. It was the Mac clipboard's format until Mac OS X moved to PDF, and is met today in old Mac documents and clip art.",
  '.pct':
    "The .pct extension names a Macintosh PICT file on systems that wanted a three-letter extension, such as DOS and Windows. The contents are the same recorded QuickDraw drawing operations, with vector shapes, text and bitmaps, usually after an empty header of 512 bytes left from the Mac file. Such files come from classic Mac programs and from files moved between Macs and PCs in the 1990s.",
  '.iff':
    "IFF, the Interchange File Format, was designed by Electronic Arts with Commodore in 1985 for the Amiga. It is a container of chunks, each with a four-letter type and a length; its picture form ILBM stores bitplanes interleaved line by line with a palette, optionally run-length coded. Deluxe Paint made it the Amiga's picture format, and files are met in Amiga archives and retro art.",
  '.lbm':
    "The .lbm extension marks the IFF pictures, ILBM or the packed PBM form, that the PC version of Deluxe Paint by Electronic Arts saved in the late 1980s and early 1990s. The file is an IFF chunk container with a bitmap header, a palette of up to 256 colours and the pixel rows, as interleaved bitplanes or one byte a pixel. It is met in DOS games and art of that period.",
  '.wmf':
    "WMF, the Windows Metafile, came with Windows 3.0 around 1990. A file records calls of the 16-bit Windows graphics interface, so a picture is a list of lines, shapes, text and bitmaps to be replayed, often behind a placeable header that Aldus added. It was common for clip art and for pictures exchanged between office programs; a flaw found in 2005 let a crafted file run code on Windows, so it is handled with care.",
  '.emf':
    "EMF, the Enhanced Metafile, arrived with 32-bit Windows in 1993 as the successor of WMF. A file records calls of the Windows graphics interface in 32-bit coordinates, with a header giving its bounds and resolution, and EMF+ added the records of GDI+ in the time of Windows XP. Windows uses it for printing and on the clipboard, and it is met in office documents and clip art.",
  '.psd':
    "PSD is the document format of Adobe Photoshop, since its first release in 1990. A file holds the whole working document: the layers with their masks, effects and blending, the channels, paths, text and colour profile, usually followed by a flattened copy of the picture, which is what most viewers show. It is met wherever pictures are edited, in design, photography and print.",
  '.heic':
    "HEIC is a still picture coded with HEVC, the H.265 video codec, inside a HEIF container. MPEG defined the container in 2015, and Apple made HEIC the format of iPhone photographs with iOS 11 in 2017. It stores a photograph in about half the size of a JPEG of the same quality, with room for depth maps, bursts, live photos and HDR, and is met mostly as photographs from Apple devices.",
  '.heif':
    "HEIF, the High Efficiency Image File Format, is the MPEG standard ISO/IEC 23008-12 of 2015, built on the ISO base media file format that MP4 also uses. A file holds items such as pictures, thumbnails, alpha planes and metadata, coded with HEVC, AV1 or other codecs, and can also hold picture sequences. Files named .heif come from cameras and phones that use the general name.",
  '.dng':
    "DNG, the Digital Negative, was published by Adobe in 2004 as an open format for camera raw data. It is a TIFF file that holds the sensor's unprocessed samples with the colour matrices, calibration and lens data needed to develop them, together with a preview. Some cameras and phones write it directly, and photographers convert other raw files to it for archiving.",
  '.cr2':
    "CR2 is the second raw format of Canon's digital cameras, used from around 2004 until CR3 replaced it in 2018. Built on TIFF, a file holds several directories: previews and a thumbnail in JPEG, and the sensor's data coded with lossless JPEG, with Canon's maker notes. It is met in the archives of photographers who shot with Canon cameras in that period.",
  '.nef':
    "NEF, the Nikon Electronic Format, is the raw format of Nikon's digital cameras, in use since the early 2000s. A TIFF-based file holds the sensor's data, uncompressed or compressed with or without loss, with a JPEG preview and Nikon's maker notes on the lens, the picture controls and the shooting settings. It is met wherever Nikon photographers keep their originals.",
  '.arw':
    "ARW, Sony's Alpha Raw format, has been written by Sony's Alpha and other cameras since 2006. The file follows the structure of TIFF and holds the sensor's data, compressed or not depending on the model and its settings, together with an embedded JPEG preview and Sony's maker notes. It is met in the libraries of photographers who use Sony cameras.",
  '.mp4':
    "MP4 is MPEG-4 Part 14, published in 2003 and built on Apple's QuickTime file format through the ISO base media file format. A file is a tree of boxes that hold the tracks, usually H.264, H.265 or AV1 video with AAC audio, and an index of where each sample lies. It is the most common video file today, from phones, cameras, downloads and the web.",
  '.mov':
    "MOV is Apple's QuickTime movie format, introduced in 1991. A file is a tree of atoms that describes tracks of video, audio, text and time code and where their samples lie, with codecs ranging from the old Cinepak and Sorenson Video to H.264, HEVC and ProRes. It was the model for MP4 and is written by iPhones, Macs, professional cameras and editing programs.",
  '.avi':
    "AVI, Audio Video Interleave, was introduced by Microsoft in 1992 with Video for Windows. A RIFF file holds a list of headers, the interleaved chunks of video and audio frames and an index at the end, with codecs from Cinepak and Indeo to DivX, Xvid and Motion JPEG. It was the usual video file on Windows in the 1990s and 2000s and is still met in old captures and downloads.",
  '.mpg':
    "MPG is the common name for MPEG-1 and MPEG-2 program streams, the Moving Picture Experts Group's video formats of 1993 and 1995. The file interleaves packs of video and audio, usually MPEG video with MPEG audio layer II or AC-3, made to be read steadily from a disc. It was used for Video CD, early video downloads and camcorders, and is still met in archives.",
  '.mpeg':
    "The .mpeg extension is the full spelling of .mpg: an MPEG-1 or MPEG-2 program stream, in which packs of video and audio are interleaved with time stamps so that a player can read them in one pass. The format came from the Moving Picture Experts Group in the early 1990s for Video CD and digital television, and files with this name are met in older collections.",
  '.asf':
    "ASF, the Advanced Systems Format, is the container that Microsoft introduced in 1996, once called the Advanced Streaming Format. A file has a header of objects that describe the streams, then data packets of one size that carry audio, video and script commands, so that it can be streamed over a network. It is the container of WMV and WMA, and plain .asf files are met from old streaming and Windows Media tools.",
  '.wmv':
    "WMV, Windows Media Video, is Microsoft's family of video codecs from 1999 on, stored in an ASF container, usually with WMA audio; version 9 was standardised as VC-1 and used on HD DVD and Blu-ray. Files could be locked with Windows Media digital rights management. It was the usual video of Windows programs, web sites and downloads in the 2000s.",
  '.rm':
    "RM is the RealMedia format of RealNetworks, introduced in the late 1990s for streaming over dial-up connections. A file holds chunks of RealVideo and RealAudio streams, coded at a fixed bit rate in packets that a server can send as they play. It was the usual streaming format of early internet video and radio, and files are met in archives of that time.",
  '.rmvb':
    "RMVB is RealMedia with a variable bit rate, which RealNetworks offered from the early 2000s with RealVideo 8 and later: more bits go to busy scenes and fewer to still ones, at the same average size. The container is the same chunked RealMedia file as RM. It was popular for sharing television and film episodes, above all in East Asia, in the 2000s.",
  '.flv':
    "FLV, Flash Video, is the video file of Macromedia's and then Adobe's Flash Player, from the early 2000s. A short header is followed by tags of audio, video and script data, with Sorenson Spark, VP6 or H.264 video and MP3 or AAC audio. It carried most web video, including early YouTube, until HTML5 video replaced Flash in the 2010s.",
  '.m4v':
    "M4V is Apple's name for MPEG-4 video files, used by iTunes and its store from 2003 on. It is the same box structure as MP4, usually H.264 video with AAC audio, sometimes with chapters, subtitles, AC-3 audio or Apple's FairPlay copy protection. It is met in films and shows bought from Apple and in video exported by Apple's programs.",
  '.3gp':
    "3GP is the file format that the Third Generation Partnership Project defined in the early 2000s, a simplified MP4 container for mobile phones. It holds H.263, MPEG-4 or H.264 video with AMR or AAC audio at the small sizes and low rates of early phones. Phones of the 2000s recorded and sent their videos in it, and such clips are met in old phone backups.",
  '.mkv':
    "MKV, Matroska Video, is an open container begun in 2002 by Steve Lhomme, based on EBML, a binary relative of XML. A file can hold any number of video, audio and subtitle tracks with chapters, attachments and metadata, in almost any codec. It is a common format for films and series from the internet and for recordings made with open-source tools.",
  '.webm':
    "WebM was announced by Google in 2010 as an open, royalty-free video format for the web. It is a subset of Matroska that carries VP8, VP9 or AV1 video with Vorbis or Opus audio, chosen so that anyone may make and play it without licence fees. Browsers play it themselves, and it is met on video sites, in screen recordings and in web animations.",
  '.ogv':
    "OGV is video in the Ogg container of the Xiph.Org Foundation, usually Theora video with Vorbis audio, from the late 2000s. Ogg interleaves pages of its streams with checksums and positions for seeking. It was the first open video of HTML5 and long Wikimedia's format for video, and is met in free software and on Wikipedia.",
  '.vob':
    "VOB, the Video Object, is the file of DVD-Video, in use since 1996. It is an MPEG-2 program stream that holds the disc's MPEG-2 video, its AC-3, DTS, MPEG or PCM audio, its subtitle pictures and its menus, in files of at most 1 GiB in the VIDEO_TS folder. It is met when the files of a DVD are copied to a disk.",
  '.m2ts':
    "M2TS is the BDAV MPEG-2 transport stream file of Blu-ray discs and AVCHD camcorders, since 2006. Each transport packet of 188 bytes gets a time code of 4 bytes, so the packets are 192 bytes, and they carry H.264 or MPEG-2 video with Dolby, DTS or PCM audio and subtitle streams. It is met when footage is copied from camcorders or discs.",
  '.divx':
    "DivX is a video codec that began in 1999 as a modified Microsoft MPEG-4 codec and became the product of DivX, Inc., with its own MPEG-4 Part 2 encoder. A .divx file is usually an AVI holding DivX video with MP3 or AC-3 audio; later versions added menus and subtitles. It was popular for sharing films in the early 2000s, and stand-alone DVD players were certified to play it.",
  '.qt':
    "The .qt extension is an older name for Apple's QuickTime movie, the same atom-based format as .mov, introduced in 1991. A file describes its tracks and their samples in a tree of atoms and can carry many codecs, from Cinepak and Sorenson Video to H.264. It is met in CD-ROMs and web downloads of the 1990s.",
  '.mpe':
    "The .mpe extension is a short name for an MPEG-1 or MPEG-2 program stream, the same data as .mpg: interleaved packs of MPEG video and audio with time stamps. It was used by some DOS and Windows programs of the 1990s that kept to three letters, and files with this name are met in old video collections and on CD-ROMs.",
  '.ts':
    "TS is the MPEG transport stream, defined with MPEG-2 in 1995 for broadcasting: fixed packets of 188 bytes, each beginning with the byte 0x47 and a packet identifier, carry several programmes with their video, audio and tables and survive lost or damaged packets. Digital television and the segments of HLS streaming use it, and recordings from receivers are met as .ts files.",
  '.mts':
    "MTS is the extension of AVCHD video recorded by Sony and Panasonic camcorders since 2006. Like M2TS it is an MPEG-2 transport stream of 192-byte packets, each with a time code, carrying H.264 video with Dolby Digital or PCM audio. It is met in the AVCHD folders of camcorder memory cards and wherever footage was copied from them.",
  '.dv':
    "DV is the digital video format that the big makers of consumer electronics agreed on in 1995 for camcorders. Each frame is compressed alone with the discrete cosine transform at a fixed 25 Mbit/s, with PCM audio, and travels over FireWire; a .dv file is the plain stream of those frames. It was the format of home and newsroom video editing around 2000.",
  '.3g2':
    "3G2 is the file format of 3GPP2, the partnership that standardised CDMA2000 phones, defined as a close relative of 3GP in the early 2000s. It is an MP4-style container with H.263, MPEG-4 or H.264 video and AMR, AAC, EVRC or QCELP audio, at the sizes of early phone screens. Such clips come from phones of CDMA networks.",
  '.f4v':
    "F4V is the MP4-based video file that Adobe introduced for Flash Player 9 in 2007, which replaced the tags of FLV with the boxes of the ISO base media file format. It holds H.264 video with AAC or MP3 audio. It was used for high-quality web video in Flash until HTML5 video took over, and is met in archives of Flash sites.",
  '.ogm':
    "OGM, Ogg Media, is an unofficial extension of the Ogg container, made by Tobias Waldvogel around 2002 to carry DirectShow codecs such as DivX and Xvid video with Vorbis audio and several subtitle tracks. It was popular for subtitled anime made by fans until Matroska took its place, and is met in collections of the 2000s.",
  '.nsv':
    "NSV, Nullsoft Streaming Video, was introduced by Nullsoft, the maker of Winamp, in 2003 for streaming video over the internet. A file is a series of frames with synchronisation headers, so that playback can begin anywhere in a stream, usually with VP3, VP6 or H.264 video and MP3 or AAC audio. It served Winamp's internet television, and files are met in old archives.",
  '.bik':
    "BIK is Bink Video, created by RAD Game Tools in 1999 for the cut scenes of video games. Its own codec decodes quickly and in little memory on consoles and PCs, and the file holds the frames with Bink audio and an index. Thousands of games use it for their intros and cinematics, so its files are met in the folders of installed games.",
  '.wtv':
    "WTV, the Windows Recorded TV Show, is the format in which Windows Media Center recorded television from Windows 7 in 2009 on. A file holds the broadcast's MPEG-2 or H.264 video and its audio, with the programme guide's metadata and sometimes copy protection. It replaced DVR-MS, and is met in recordings made with Media Center.",
  '.dvr-ms':
    "DVR-MS, Microsoft Digital Video Recording, is the format in which Windows XP Media Center Edition and Windows Vista recorded television, from 2002. It is an ASF container holding the broadcast's MPEG-2 video and MPEG or Dolby audio, with the guide's metadata and optional copy protection. Windows 7 replaced it with WTV, and it is met in old recordings.",
  '.dat':
    "DAT is the name of the MPEG-1 files on a Video CD, the disc format of 1993 that put about 74 minutes of video on a CD. In the MPEGAV folder, each AVSEQ file holds a program stream in CD-ROM sectors with MPEG-1 video and MPEG audio layer II. The extension is also used by countless programs for unrelated data, so not every .dat file is a video.",
  '.swf':
    "SWF, the file of the Flash Player, began with FutureWave's FutureSplash in 1996 and was developed by Macromedia and then Adobe. A compressed stream of tags describes vector shapes, bitmaps, sounds, fonts and ActionScript programs on a timeline, for animations, games and whole web applications. Adobe ended Flash at the end of 2020, and its files are met in web archives.",
  '.wav':
    "WAV, the Waveform Audio File Format, was defined by Microsoft and IBM in 1991 as a RIFF file. A format chunk gives the encoding, the channels, the rate and the sample size, and a data chunk holds the samples, almost always uncompressed PCM. It is the usual uncompressed audio file on Windows, in recording studios and in libraries of sound effects.",
  '.aiff':
    "AIFF, the Audio Interchange File Format, was developed by Apple in 1988 on the IFF chunk structure of Electronic Arts. A common chunk gives the channels, the frames, the sample size and the rate, and a sound data chunk holds uncompressed big-endian PCM; the AIFF-C variant adds compression. It is the Mac's usual uncompressed audio file, used in music production.",
  '.aif':
    "The .aif extension is the short name of an Apple AIFF file: the same IFF-based audio with a common chunk and uncompressed big-endian PCM samples, or AIFF-C when compressed. Files with this name come from Macs and from audio programs that kept to three-letter extensions, and are met in sample libraries and music production.",
  '.mid':
    "MID is a Standard MIDI File, a format that the MIDI Manufacturers Association adopted in 1988. Instead of sound it stores the notes of a performance: tracks of timed events for notes starting and stopping, changes of instrument and controllers, which a synthesiser or a sound bank turns into sound. It is met in old web pages, games, karaoke and music notation.",
  '.midi':
    "The .midi extension is the long name of a Standard MIDI File, the format of 1988 that stores music as note events rather than sound: a header chunk and track chunks of timed messages for notes, instruments, tempo and controllers. It needs a synthesiser or a sound bank to be heard, and is used in composing, in notation software and for learning to play.",
  '.mod':
    "MOD is the music module format of Ultimate Soundtracker, written by Karsten Obarski for the Amiga in 1987, and of its successors such as ProTracker. A file holds digital instrument samples and patterns of notes and effects for four channels, played in a given order, so a whole song fits in a few hundred kilobytes. It founded the tracker music of the demo scene and of games.",
  '.s3m':
    "S3M is the module format of Scream Tracker 3, released by Future Crew for DOS in 1994. It stores up to 32 channels of patterns with notes and effects, digital samples and, more rarely, instruments for the FM synthesiser of AdLib sound cards. It was widely used in the PC demo scene and in games of the mid-1990s.",
  '.xm':
    "XM, the Extended Module, is the format of FastTracker 2, released by Triton for DOS in 1994. Beyond MOD it has instruments of several samples with volume and panning envelopes, and up to 32 channels of patterns of notes and effects. It was one of the main formats of tracker music in the 1990s and is still played and written by trackers and games.",
  '.it':
    "IT is the module format of Impulse Tracker, written by Jeffrey Lim for DOS in 1995. It stores up to 64 channels of patterns, samples and instruments with envelopes, new-note actions and resonant filters, and can compress its samples. It was popular in the tracker scene of the late 1990s, and trackers such as Schism Tracker and OpenMPT still write it.",
  '.mp3':
    "MP3 is MPEG-1 and MPEG-2 Audio Layer III, developed largely at the Fraunhofer Society in Germany and standardised in 1993. It compresses sound with a model of hearing that drops what the ear will not notice, in a stream of frames that each carry a header, often with ID3 tags for the title and artist. It made music downloads and portable players possible and is still the most widely played audio file.",
  '.ra':
    "RA is RealAudio, introduced in 1995 by Progressive Networks, later RealNetworks, to stream sound over dial-up modems. It has used several codecs, from early low-rate speech coders to versions of ATRAC3 and AAC, in a RealMedia container. It carried most internet radio of the late 1990s and is met in archives of that time.",
  '.wma':
    "WMA, Windows Media Audio, is Microsoft's family of audio codecs from 1999 on, with Pro, Lossless and Voice versions, stored in an ASF container. Files could carry Windows Media digital rights management, as those of online music stores of the 2000s did. It was the default format for copying CDs with Windows Media Player.",
  '.ogg':
    "OGG names audio in the Xiph.Org Foundation's Ogg container, usually with the Vorbis codec, whose 1.0 release came in 2002 as a patent-free alternative to MP3. Ogg pages interleave the streams with checksums and positions for seeking, and Vorbis comments hold the tags. It is used by games, free software and streaming services.",
  '.m4a':
    "M4A is the extension of audio-only MPEG-4 files that Apple brought in with iTunes in 2003. It is the MP4 box structure holding AAC or Apple Lossless audio, with metadata atoms for the title, the artist and the artwork. It is the usual format of iTunes and Apple Music, of voice memos and of many podcasts and phones.",
  '.aac':
    "AAC, Advanced Audio Coding, was standardised by MPEG in 1997 as the successor of MP3, with better quality at the same bit rate. A .aac file is a bare stream of ADTS frames, each with a short header, without any container, as broadcasting and some recorders write it. Most AAC is met inside MP4, M4A or transport streams.",
  '.flac':
    "FLAC, the Free Lossless Audio Codec, was begun by Josh Coalson in 2000 and is now looked after by the Xiph.Org Foundation. It compresses audio without any loss through linear prediction and Rice coding of what the prediction misses, in frames with checksums, with Vorbis comments for tags and embedded pictures. It is the common format of archived CDs and of high-resolution music downloads.",
  '.opus':
    "Opus is the audio codec that the IETF standardised in 2012 as RFC 6716, joining Skype's SILK speech coder with the Xiph.Org Foundation's CELT music coder. It covers everything from low-rate speech to high-quality music with very little delay, and files keep it in the Ogg container. It is used for voice calls and chat, voice messages and web video.",
  '.mp2':
    "MP2 is MPEG-1 Audio Layer II, standardised in 1993 and based on the MUSICAM coder. It compresses sound in frames of 1152 samples with a simpler model than MP3 and stands up well to transmission errors. It is the audio of Video CD and of digital radio (DAB) and television broadcasts, and is met in broadcast archives.",
  '.ac3':
    "AC-3 is Dolby Digital, which Dolby Laboratories brought to cinemas in 1992 and which then served DVD, digital television and Blu-ray. It compresses up to 5.1 channels in sync frames with a transform coder, and a .ac3 file is a bare stream of those frames. It is met when the soundtrack of a film has been taken out of its disc.",
  '.dts':
    "DTS is the surround sound system of DTS, Inc., founded in 1993 and first heard in cinemas with Jurassic Park. Its Coherent Acoustics coder stores 5.1 or more channels at high bit rates, and later forms added the lossless DTS-HD Master Audio. A .dts file is a bare stream of frames, taken from DVD or Blu-ray soundtracks or made for surround music.",
  '.ape':
    "APE is Monkey's Audio, a lossless audio codec written by Matthew Ashland in 2000. It compresses audio somewhat better than FLAC at the cost of slower decoding, and keeps the title, artist and other tags in APE tags. It was popular for sharing music without loss in the 2000s, and is met in music collections of that time.",
  '.wv':
    "WV is WavPack, a lossless and hybrid audio codec written by David Bryant and first released in 1998. It compresses audio without loss, or with loss plus a correction file (.wvc) that restores the original, and takes high bit depths and many channels. It is met in music archives and in programs that favour open formats.",
  '.m4p':
    "M4P is AAC audio in an MPEG-4 container protected with Apple's FairPlay digital rights management, as the iTunes Store sold music from 2003 until Apple dropped the protection from music in 2009. Only authorised Apple software can decode the protected audio. Files are met in old iTunes libraries, and players without FairPlay cannot play them.",
  '.amr':
    "AMR, Adaptive Multi-Rate, is the speech codec that 3GPP adopted in 1999 for GSM and 3G mobile phones. It codes narrowband speech at eight rates from 4.75 to 12.2 kbit/s, chosen to suit the radio link, and the wideband AMR-WB followed. Phones recorded voice memos and ring tones as .amr files.",
  '.au':
    "AU is the audio format that Sun Microsystems and NeXT used on their workstations from the late 1980s. A short header that begins with the magic text .snd gives the offset of the data, the encoding, the rate and the channels, and the samples follow, often 8-bit mu-law. It was one of the first formats of sound on Unix and on the web.",
  '.snd':
    "SND names the Sun and NeXT audio format also known as .au: a header that begins with the four bytes .snd, then mu-law, A-law or linear PCM samples. The classic Mac OS used the same extension for its own sound resources, and other systems for other sound files. Such files are met on old Unix and NeXT machines and in early sound collections.",
  '.voc':
    "VOC is the Creative Voice File, made by Creative Labs in 1989 for the Sound Blaster card. A header is followed by typed blocks of sound data, silence, markers and repeats, usually 8-bit unsigned PCM at a rate given in the block. It was common for the voices and sound effects of DOS games and is met in their archives.",
  '.669':
    "669 is the module format of Composer 669, a tracker for DOS written by Tran of the group Renaissance in 1992. It stores eight channels of patterns, each with its own tempo and break settings, and 8-bit samples. It was one of the first tracker formats of the PC, and is met in archives of demo and tracker music of the early 1990s.",
  '.mka':
    "MKA is Matroska audio, the audio-only form of the open Matroska container begun in 2002. A file can hold one or more audio tracks in nearly any codec, with chapters, tags and cover art, which suits whole albums or audiobooks kept in one file. It is met in music archives made with open-source tools.",
  '.rmi':
    "RMI is RIFF MIDI: a Standard MIDI File wrapped in a RIFF container by Microsoft in the early 1990s, sometimes with an embedded DLS sound bank so that it plays with its own instruments. Windows shipped some of its sample music this way. It is met among old Windows sound files and in collections of MIDI music.",
  '.m3u':
    "M3U is the playlist format that Winamp made popular in the late 1990s. It is a plain text file with one path or address per line, and the extended form adds #EXTM3U and #EXTINF lines with the length and title of each entry. Most media players read it, and it is met beside music collections and as links to streams.",
  '.m3u8':
    "M3U8 is an M3U playlist written in UTF-8 and, since 2009, the playlist format of Apple's HTTP Live Streaming, later published as RFC 8216. There it lists the short media segments of a stream, with tags for their lengths, bit rates, keys and variants. It is met mostly as the index of live and on-demand streams on the web.",
  '.pls':
    "PLS is the playlist format of Nullsoft's Winamp and SHOUTcast from the late 1990s. It is a text file laid out like an INI file, with a [playlist] section and numbered File, Title and Length entries and the number of entries. It is met mostly as the link to an internet radio station that a web site offers for download.",
  '.cue':
    "A CUE sheet is a text file that describes the layout of a CD image, first used by the CDRWIN burning program in the 1990s. It names the image file and lists the tracks and their indexes with start times in minutes, seconds and frames, with titles and performers. It is met beside disc images and beside rips of whole albums into one file.",
  '.xspf':
    "XSPF, the XML Shareable Playlist Format, pronounced spiff, was designed in the Xiph.Org community from 2004. It is an XML file that lists tracks by location, with an optional title, creator, album, duration and identifiers, so that a playlist can be shared between programs and people. VLC and some web services read and write it.",
  '.srt':
    "SRT is the SubRip subtitle format, named after a Windows program of around 2000 that read the subtitles of videos with text recognition. It is plain text in numbered blocks, each with a start and an end time to the millisecond and one or more lines of text. It is the most widely supported subtitle file, met beside downloaded films and series.",
}
