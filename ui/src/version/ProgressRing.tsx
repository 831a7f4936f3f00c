import { cx } from '../components/cx';

const radius = 7;
const circumference = 2 * Math.PI * radius;

// The download on the update button: an arc for the part received, or a turning quarter
// while the size is unknown.
export function ProgressRing({ share }: { share: number | null }) {
  const length = (share === null ? 0.25 : Math.max(0, Math.min(share, 1))) * circumference;
  return (
    <span class={cx('progress-ring', share === null && 'spin-calm')} aria-hidden="true">
      <svg width="18" height="18" viewBox="0 0 18 18" class="progress-ring-svg">
        <circle class="progress-ring-track" cx="9" cy="9" r={radius} />
        <circle
          class="progress-ring-arc"
          cx="9"
          cy="9"
          r={radius}
          stroke-dasharray={`${length} ${circumference}`}
        />
      </svg>
      <svg class="progress-ring-arrow" width="10" height="10" viewBox="0 0 24 24" fill="none" stroke="currentColor"
        stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round">
        <path d="M12 4v15" />
        <path d="m6 13 6 6 6-6" />
      </svg>
    </span>
  );
}
