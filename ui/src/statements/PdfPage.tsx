// One page of a PDF statement drawn from its words at their places, scaled to the dialog's
// width: the edges that cut the table into columns (each a slider of its own), a role
// select above each column, the header's lines marked, and the lines the program refused.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { FileProfileColumns } from '../client/records';
import { Select } from '../components/controls';
import { cx } from '../components/cx';
import { maskedFigures, usePrivate } from '../components/privacy';
import { roleOf, roles, type Role } from './mapping';
import { drawnPieces, type PageLine } from './pdfLayout';

export interface PdfPageProps {
  width: number;
  height: number;
  lines: ReadonlyArray<PageLine>;
  edges: ReadonlyArray<number>;
  columns: FileProfileColumns;
  header: ReadonlyArray<string>;
  // The header's lines on this page, by index; empty on the other pages.
  headerLines: ReadonlySet<number>;
  // The program's refusal beside each line it names, by index.
  lineProblems: ReadonlyMap<number, string>;
  // A word is being picked for a label or a line's start.
  picking: boolean;
  onRole: (column: number, role: Role) => void;
  onAddEdge: (x: number) => void;
  onMoveEdge: (index: number, by: number) => void;
  onPlaceEdge: (index: number, x: number) => void;
  onRemoveEdge: (index: number) => void;
  onWord: (line: number, word: number) => void;
}

// Points in a word's text size on the page: the statement's own sizes are not sent.
const WORD_POINTS = 7.2;

export function edgeName(index: number): string {
  return `граница ${index + 1}`;
}

export function edgeText(x: number): string {
  return `${Math.round(x)} пт от левого края страницы`;
}

export function columnTitle(header: ReadonlyArray<string>, column: number, hidden: boolean): string {
  const text = (header[column] ?? '').trim();
  const shown = hidden ? maskedFigures(text) : text;
  return text === '' ? `Столбец ${column + 1}` : `Столбец ${column + 1} · ${shown}`;
}

export function PdfPage(props: PdfPageProps) {
  const { width, height, lines, edges, columns, header, headerLines, lineProblems, picking } = props;
  const box = useRef<HTMLDivElement>(null);
  const [pixels, setPixels] = useState(0);
  const [focused, setFocused] = useState<number | null>(null);
  const hidden = usePrivate();
  // The edge whose slider had the focus when the edges changed keeps it (or its neighbour's).
  const focusEdge = useRef<number | null>(null);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setPixels(el.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const at = focusEdge.current;
    if (at === null) return;
    focusEdge.current = null;
    const sliders = box.current?.closest('.pdf-sheet')?.querySelectorAll<HTMLElement>('[role="slider"]');
    if (sliders && sliders.length > 0) sliders[Math.min(at, sliders.length - 1)]!.focus();
  }, [edges.length]);

  const scale = pixels > 0 && width > 0 ? pixels / width : 1;
  const px = (pt: number) => `${pt * scale}px`;
  const pointAt = (clientX: number) => {
    const rect = box.current!.getBoundingClientRect();
    return (clientX - rect.left) / scale;
  };

  const onEdgeKey = (index: number) => (e: KeyboardEvent) => {
    const step = e.shiftKey ? 10 : 1;
    if (e.key === 'ArrowLeft' || e.key === 'ArrowDown') props.onMoveEdge(index, -step);
    else if (e.key === 'ArrowRight' || e.key === 'ArrowUp') props.onMoveEdge(index, step);
    else if (e.key === 'Home') props.onPlaceEdge(index, 0);
    else if (e.key === 'End') props.onPlaceEdge(index, width);
    else if (e.key === 'Delete' || e.key === 'Backspace') {
      focusEdge.current = index;
      props.onRemoveEdge(index);
    } else return;
    e.preventDefault();
  };

  const onEdgeDown = (index: number) => (e: PointerEvent) => {
    const el = e.currentTarget as HTMLElement;
    el.focus();
    el.setPointerCapture?.(e.pointerId);
    const move = (m: PointerEvent) => props.onPlaceEdge(index, pointAt(m.clientX));
    const up = () => {
      el.removeEventListener('pointermove', move);
      el.removeEventListener('pointerup', up);
      el.removeEventListener('pointercancel', up);
    };
    el.addEventListener('pointermove', move);
    el.addEventListener('pointerup', up);
    el.addEventListener('pointercancel', up);
    e.preventDefault();
  };

  const bands = edges.slice(0, -1).map((x, c) => ({ c, x0: x, x1: edges[c + 1]! }));
  return (
    <div class="pdf-sheet">
      <div class="pdf-ruler">
        {edges.map((x, i) => (
          <div
            key={i}
            class="pdf-edge"
            style={{ left: px(x) }}
            role="slider"
            tabIndex={0}
            aria-label={edgeName(i)}
            aria-orientation="horizontal"
            aria-valuemin={0}
            aria-valuemax={Math.round(width)}
            aria-valuenow={x}
            aria-valuetext={edgeText(x)}
            onKeyDown={onEdgeKey(i)}
            onPointerDown={onEdgeDown(i)}
            onFocus={() => setFocused(i)}
            onBlur={() => setFocused(null)}
          />
        ))}
      </div>
      <div class="pdf-roles">
        {bands.map(({ c, x0, x1 }) => (
          <Select
            key={c}
            class="pdf-role"
            style={{ left: px(x0), width: `max(4.5rem, ${(x1 - x0) * scale - 2}px)` }}
            aria-label={`Роль: ${columnTitle(header, c, hidden)}`}
            value={roleOf(columns, c)}
            onChange={(e) => props.onRole(c, e.currentTarget.value as Role)}
          >
            {roles.map((r) => <option key={r.role} value={r.role}>{r.label}</option>)}
          </Select>
        ))}
      </div>
      <div
        ref={box}
        class={cx('pdf-page', picking && 'pdf-page-picking')}
        style={{ height: px(height), fontSize: px(WORD_POINTS) }}
        onClick={(e) => {
          if ((e.target as HTMLElement).closest('.pdf-word')) return;
          props.onAddEdge(pointAt(e.clientX));
        }}
      >
        {lines.map((line, l) => {
          const problem = lineProblems.get(l);
          return (
            <div
              key={l}
              class={cx('pdf-line', headerLines.has(l) && 'pdf-line-header', problem !== undefined && 'pdf-line-problem')}
              style={{ top: px(line.y) }}
            >
              {drawnPieces(line).map((w, i, all) => (
                <>
                  {i > 0 && ' '}
                  <span
                    key={i}
                    class="pdf-word"
                    // Never over the next piece: a masked figure may draw wider than the printed one.
                    style={{ left: px(w.x0), minWidth: px(w.x1 - w.x0), maxWidth: all[i + 1] ? px(all[i + 1]!.x0 - w.x0 - 1) : undefined }}
                    onClick={() => props.onWord(l, w.word)}
                  >
                    {hidden ? maskedFigures(w.text) : w.text}
                  </span>
                </>
              ))}
              {problem !== undefined && <span class="pdf-line-note" style={{ left: px(line.words[0]?.x0 ?? 0) }}>{` ${hidden ? maskedFigures(problem) : problem}`}</span>}
            </div>
          );
        })}
        {edges.map((x, i) => (
          // The edge's line across the page; its control is the handle on the ruler above.
          <div key={i} class={cx('pdf-edge-line', focused === i && 'pdf-edge-line-focused')} style={{ left: px(x) }} aria-hidden="true" />
        ))}
      </div>
    </div>
  );
}
