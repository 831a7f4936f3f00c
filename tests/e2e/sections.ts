// The sidebar's sections as the interface's own table of pages lists them, in its order: a
// section added there is walked by every test that walks them all.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const pagesFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/src/frame/pages.ts');

function sectionLabels(): string[] {
  const labels = [...readFileSync(pagesFile, 'utf8').matchAll(/section:\s*{\s*label:\s*'([^']+)'/g)].map((m) => m[1]!);
  if (labels.length === 0) throw new Error(`в ${pagesFile} не найдено ни одного раздела`);
  return labels;
}

export const sections: ReadonlyArray<string> = sectionLabels();
