// A file the mapping screen reads again and again: sent whole once, then named by the key
// the program kept it by. A key the program has let go (after a while, or past the files it
// keeps) is answered «файл нужно выбрать снова»: the bytes still held are then sent once
// more, and only when they can no longer be read is the user asked to choose the file again.
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import type { FileImportChoice } from '../client/fileRecords';
import type { FilePreview, FileProfile, ImportReply } from '../client/records';

export const chooseAgainText = 'файл нужно выбрать снова';

export interface KeptFile {
  file: File;
  // The program's key for it; null until a preview answered one, or once let go.
  key: string | null;
}

// The file's bytes as the page holds them, or the words asking for the file again when
// they can no longer be read (moved or deleted since it was chosen).
async function withBytes<T>(send: () => Promise<T>): Promise<T> {
  try {
    return await send();
  } catch (e) {
    throw e instanceof DOMException ? chooseAgainText : e;
  }
}

export async function previewKept(kept: KeptFile, profile: FileProfile | null): Promise<FilePreview> {
  if (kept.key !== null) {
    try {
      const answer = await api.filePreview(kept.key, profile);
      kept.key = answer.file || null;
      return answer;
    } catch (e) {
      if (errorText(e) !== chooseAgainText) throw e;
      kept.key = null;
    }
  }
  const answer = await withBytes(() => api.filePreview(kept.file, profile));
  kept.key = answer.file || null;
  return answer;
}

// The import of the kept file; the program lets the key go once the file is stored.
export async function importKept(kept: KeptFile, choice: FileImportChoice): Promise<ImportReply> {
  if (kept.key !== null) {
    const reply = await api.importPdf(kept.file, choice, kept.key);
    if (reply.ok) kept.key = null;
    if (reply.ok || reply.message !== chooseAgainText) return reply;
    kept.key = null;
  }
  return withBytes(() => api.importPdf(kept.file, choice));
}
