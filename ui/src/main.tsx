import { render } from 'preact';
import './theme/theme.css';
import './charts/charts.css';
import './frame/frame.css';
import './version/version.css';
import './oprows/oprows.css';
import { App } from './app/App';
import { askFirstOverview, currentMonth } from './client/books';
import { askLatestOperations } from './overview/LatestOperations';

// The window's first frame costs about as much as the next: when the overview comes
// before that frame, the first frame already shows the figures instead of a wait. Its
// latest operations are asked with it, so they are drawn in the same frame.
const root = document.getElementById('root');
if (root) {
  let shown = false;
  const show = () => {
    if (shown) return;
    shown = true;
    render(<App />, root);
  };
  const month = currentMonth();
  askFirstOverview().then(show, show);
  askLatestOperations(month.start, month.end);
  requestAnimationFrame(show);
}
