// Declarations of the VST 2 preset and bank file structures that JUCE 7.0.5's VST3 wrapper
// needs when the plug-in may replace a VST 2 version of itself: it reads and writes the bank
// form ("CcnK" / "FBCh") that carries an opaque chunk. Written from the published description
// of the file format. The wrapper includes this file inside its own namespace, so it must not
// include anything itself. All fields are stored big-endian in files.

typedef int VstInt32;

struct fxProgram
{
    VstInt32 chunkMagic;  // 'CcnK'
    VstInt32 byteSize;    // size of the rest, excluding chunkMagic and byteSize
    VstInt32 fxMagic;     // 'FxCk' for parameters, 'FPCh' for an opaque chunk
    VstInt32 version;
    VstInt32 fxID;
    VstInt32 fxVersion;
    VstInt32 numParams;
    char prgName[28];

    union
    {
        float params[1];
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;
    } content;
};

struct fxBank
{
    VstInt32 chunkMagic;  // 'CcnK'
    VstInt32 byteSize;    // size of the rest, excluding chunkMagic and byteSize
    VstInt32 fxMagic;     // 'FxBk' for programs, 'FBCh' for an opaque chunk
    VstInt32 version;
    VstInt32 fxID;
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    VstInt32 currentProgram;
    char future[124];

    union
    {
        fxProgram programs[1];
        struct
        {
            VstInt32 size;  // at byte 156: the chunk follows at byte 160
            char chunk[1];
        } data;
    } content;
};
