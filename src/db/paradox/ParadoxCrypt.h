// Paradox table encryption: data blocks of an encrypted .DB (and every 256-byte chunk of
// its .MB) are scrambled with a keyed byte permutation plus three XOR masks. The key is
// the 32-bit word of the header (encryption1 for 3.x, encryption2 for 4.0 and later).
#pragma once

#include <QtGlobal>

namespace qb::px {

// Decrypts (or encrypts) one data block in place; blockNumber counts from 1 as in the
// block chain. size must be a multiple of 256.
void decryptDbBlock(uchar* block, int size, quint32 key, quint32 blockNumber);
void encryptDbBlock(uchar* block, int size, quint32 key, quint32 blockNumber);
// .MB data: whole 256-byte chunks from a 256-aligned file offset.
void decryptMbChunks(uchar* data, qint64 size, quint32 key);

} // namespace qb::px
