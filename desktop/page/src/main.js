// The page's entry: every window loads it. The root component chooses what
// the window shows; the window itself is shown once the page has placed it.
// The same script module is the page's decoder workers' (page_decoder.js,
// first, so that a worker is answering before anything else is read): there
// nothing of the page is mounted.
import { inDecoderWorker } from './images/page_decoder.js'
import { createApp } from 'vue'
import App from './App.vue'
import './fonts.css'
import './window/appearance.css'

if (!inDecoderWorker) createApp(App).mount('#app')
